/*
 * Shows one dealer's logins and logoffs as table rows, chosen by group and then by dealer. Control
 * cascades downward: a group selection empties the dealer list and the rows, fills the dealers
 * again, and that fill ends by loading the rows of the chosen dealer. Combo items show upper-case
 * text but carry the stored key, and look-ups in the moderator go by that key. The fill methods
 * only add, so the selection handlers clear first. Rows of one fill gather in a pending vector and
 * enter the model together. The window state gates refreshes, which are refused before
 * initialisation and after closing.
 */
#include "ui/dialogs/CConnectionHistoryDlg.h"

#include <QByteArray>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <string>
#include <string_view>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "core/GatewayState.h"
#include "foundation/BoundedText.h"
#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/dialogs/CFIXDialogManagerWindows.h"
#include "ui/dialogs/DialogFont.h"
#include "ui/dialogs/DialogIcons.h"
#include "ui/dialogs/DialogUnitLayout.h"

namespace {

constexpr std::size_t kGroupIdLength = 15;
constexpr std::size_t kDealerIdLength = 15;
constexpr std::size_t kAddressLength = 32;
// Pixels, one width per model column in column order. A column added to the model without a width
// here would get 0.
constexpr int kColumnWidths[ConnectionHistoryModel::ColumnCount] = {65, 100, 102, 82};

// Keys stay the engine's bytes; only what is shown is decoded, byte for character.
QString ShownText(std::string_view bytes) {
  // The length is passed because a string_view need not end in a zero byte.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray KeyBytes(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The list shows its items in upper case, sorted; the item keeps the bytes it was
// stored under, so a look-up finds it whatever the case shown.
void AddSortedUpperCase(QComboBox& list, std::string_view text, std::string_view key) {
  const QString shown = ShownText(text).toUpper();
  // The scan relies on the list being sorted already. With ALPHA and GAMMA listed, "beta" is
  // compared as BETA, stops at GAMMA and goes in at 1; an equal text goes in after the one already
  // there.
  int at = 0;
  while (at < list.count() && list.itemText(at) <= shown) ++at;
  list.insertItem(at, shown, KeyBytes(key));
}

// With nothing selected the item data is invalid and converts to an empty key; a longer key is cut
// to maxLength bytes.
std::string KeyOf(const QComboBox& list, std::size_t maxLength) {
  return list.currentData().toByteArray().toStdString().substr(0, maxLength);
}

QComboBox* MakeCombo(QWidget* dialog, const char* name) {
  auto* list = new QComboBox(dialog);  // owned by the dialog
  list->setObjectName(QString::fromLatin1(name));
  list->setEditable(false);
  return list;
}

}  // namespace

CConnectionHistoryDlg::CConnectionHistoryDlg(CPostedMessageSink* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_pcMainWindow(mainWindow),
      m_ulWindowState(WINDOW_STATE_NONE) {
  setWindowTitle(QStringLiteral("Connection History Log"));
  setModal(true);
  setFont(InterfaceFont());
  SizeInDialogUnits(this, 261, 201);

  // Group boxes first, so they lie beneath the controls they frame.
  PlaceInDialogUnits(new QGroupBox(this), 7, 4, 249, 55);
  PlaceInDialogUnits(new QGroupBox(this), 7, 61, 249, 135);

  auto* groupLabel = new QLabel(QStringLiteral("&Group ID:"), this);
  PlaceInDialogUnits(groupLabel, 14, 18, 34, 8);
  m_pcGroupCombo = MakeCombo(this, "GroupId");
  PlaceInDialogUnits(m_pcGroupCombo, 59, 16, 99, 12);
  groupLabel->setBuddy(m_pcGroupCombo);

  auto* dealerLabel = new QLabel(QStringLiteral("&Dealer ID:"), this);
  PlaceInDialogUnits(dealerLabel, 13, 37, 34, 8);
  m_pcDealerCombo = MakeCombo(this, "DealerId");
  PlaceInDialogUnits(m_pcDealerCombo, 59, 35, 99, 12);
  dealerLabel->setBuddy(m_pcDealerCombo);

  m_pcHistoryList = new QTableView(this);
  m_pcHistoryList->setObjectName(QStringLiteral("ConnectionHistoryList"));
  PlaceInDialogUnits(m_pcHistoryList, 13, 70, 235, 119);
  // The view does not take ownership of the model, which is a member of the dialog.
  m_pcHistoryList->setModel(&m_cHistoryModel);
  m_pcHistoryList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pcHistoryList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pcHistoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pcHistoryList->setSortingEnabled(false);
  m_pcHistoryList->setWordWrap(false);
  m_pcHistoryList->verticalHeader()->hide();
  m_pcHistoryList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_pcHistoryList->horizontalHeader()->setSectionsClickable(false);
  m_pcHistoryList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // activated comes only from the operator's choice, never from setCurrentIndex, so code that sets
  // an index must call the selection handler itself. It also comes when the same item is picked
  // again, which reloads the data.
  connect(m_pcGroupCombo, &QComboBox::activated, this, [this] { OnCbnSelchangeGroupId(); });
  connect(m_pcDealerCombo, &QComboBox::activated, this, [this] { OnCbnSelchangeDealerId(); });
}

CConnectionHistoryDlg::~CConnectionHistoryDlg() {
  // Posted only now, so the main window handles it after the modal run returned and
  // its command set the dialog's state: the state ends closed.
  if (m_pcMainWindow == nullptr) return;
  PostedMessage closed;
  closed.message = WM_DESTROY_CONNECTION_HISTORY_LOG;
  m_pcMainWindow->PostMessage(std::move(closed));
}

// The lists are filled before exec, so the window first appears with its data. exec returns once
// OnCancel has called done.
void CConnectionHistoryDlg::RunModal() {
  OnInitDialog();
  exec();
}

bool CConnectionHistoryDlg::OnInitDialog() {
  setWindowIcon(ConnectionHistoryIcon());
  FillGroupCombo();
  // Qt makes the first item inserted the current one and keeps it current as others go in before
  // it: GAMMA, then ALPHA, leaves GAMMA current at 1. Setting 0 selects the first item in sorted
  // order; -1 stands for an empty list.
  m_pcGroupCombo->setCurrentIndex(m_pcGroupCombo->count() > 0 ? 0 : -1);
  m_pcHistoryList->setShowGrid(true);
  for (int column = 0; column < ConnectionHistoryModel::ColumnCount; ++column) {
    m_pcHistoryList->setColumnWidth(column, kColumnWidths[column]);
  }
  m_ulWindowState = WINDOW_STATE_OPEN;
  // Setting the index above did not emit activated, so the first cascade to dealers and rows is
  // started here.
  OnCbnSelchangeGroupId();
  return true;
}

// Esc and the close box arrive through reject(), which is overridden to call this method, so
// calling reject() here would recurse; done() ends the modal loop directly. The closed state makes
// any later refresh return STATUS_FAILED.
void CConnectionHistoryDlg::OnCancel() {
  done(QDialog::Accepted);
  ClearHistoryList();
  m_ulWindowState = WINDOW_STATE_CLOSED;
}

void CConnectionHistoryDlg::keyPressEvent(QKeyEvent* event) {
  // Without an OK button, Enter ends the dialog as Esc does.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, which is masked out so that both Enter keys count.
  // With Ctrl, Shift or Alt held the key goes to QDialog instead.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    OnCancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Adds to the combo without clearing it or looking for duplicates, so it must run once per dialog;
// a second run would list each group twice.
StatusWord CConnectionHistoryDlg::FillGroupCombo() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  CThreadSafeHash* groups = moderator->GetGroupDealerMap();
  if (groups == nullptr) return STATUS_FAILED;
  POSITION position = groups->GetStartPosition();
  while (position != nullptr) {
    std::string groupId;
    void* list = nullptr;
    groups->GetNextAssoc(position, groupId, list);
    // A group stored without a dealer list is left out.
    if (list != nullptr) AddSortedUpperCase(*m_pcGroupCombo, groupId, groupId);
  }
  return STATUS_OK;
}

// Rows and dealers are emptied before the fill, so when the fill fails nothing of the previous
// group stays on view.
void CConnectionHistoryDlg::OnCbnSelchangeGroupId() {
  ClearHistoryList();
  m_pcDealerCombo->clear();
  FillDealerCombo();
}

// Adds the selected group's dealers to whatever the combo already holds. OnCbnSelchangeGroupId
// clears the combo first; RefreshConnectionHistory does not, and relies on the duplicate test
// below to add only new dealers.
StatusWord CConnectionHistoryDlg::FillDealerCombo() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  if (m_pcGroupCombo->currentIndex() < 0) {
    m_pcDealerCombo->setFocus();
    return STATUS_OK;
  }
  // The key the group was stored under, not its upper-case text.
  const std::string groupId = KeyOf(*m_pcGroupCombo, kGroupIdLength);
  CThreadSafePtrList* entries = nullptr;
  if (moderator->GetDealerIdListFromGroupId(groupId.c_str(), entries) == STATUS_FAILED ||
      entries == nullptr) {
    return STATUS_FAILED;
  }
  // One entry per event: each dealer is listed once, with the key of its first entry.
  POSITION position = entries->GetHeadPosition();
  while (position != nullptr) {
    const auto* entry = static_cast<const GroupDealerEntry*>(entries->GetNext(position));
    if (entry == nullptr) continue;
    const std::string_view dealerId = FieldText(entry->dealerId);
    // MatchFixedString ignores case, so "Abc" and "ABC" count as one dealer and the key of the
    // later entry is not kept.
    if (m_pcDealerCombo->findText(ShownText(dealerId), Qt::MatchFixedString) >= 0) continue;
    AddSortedUpperCase(*m_pcDealerCombo, dealerId, FieldText(entry->dealerKey));
  }
  m_pcDealerCombo->setCurrentIndex(m_pcDealerCombo->count() > 0 ? 0 : -1);
  // Runs even when no dealer was found; it then just leaves the rows empty.
  OnCbnSelchangeDealerId();
  return STATUS_OK;
}

void CConnectionHistoryDlg::OnCbnSelchangeDealerId() {
  ClearHistoryList();
  FillConnectionHistoryList();
}

// Builds the rows in the order of the moderator's list. No selected dealer is a normal case and
// returns STATUS_OK with no rows; a missing moderator or a failed look-up returns STATUS_FAILED.
StatusWord CConnectionHistoryDlg::FillConnectionHistoryList() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  if (m_pcDealerCombo->currentIndex() < 0) return STATUS_OK;
  const std::string dealerKey = KeyOf(*m_pcDealerCombo, sizeof(UIConnectionStatus::dealerKey) - 1);
  CThreadSafePtrList* history = nullptr;
  if (moderator->GetDealerConnectionHistory(dealerKey.c_str(), history) == STATUS_FAILED ||
      history == nullptr) {
    return STATUS_FAILED;
  }
  POSITION position = history->GetHeadPosition();
  while (position != nullptr) {
    const auto* record = static_cast<const UIConnectionStatus*>(history->GetNext(position));
    if (record == nullptr) continue;
    ConnectionHistoryRow row;
    row.time = record->time;
    CopyBoundedText(row.dealerId, FieldText(record->dealerId), kDealerIdLength);
    // Any status other than CONNECTION_STATUS_LOGGED_IN is shown as a logoff.
    CopyBoundedText(row.statusText,
                    record->status == CONNECTION_STATUS_LOGGED_IN ? "Logged In" : "Logged Off");
    CopyBoundedText(row.address, FieldText(record->address), kAddressLength);
    AddToListCtrl(&row);
  }
  m_cHistoryModel.AppendRows(std::move(m_vPendingRows));
  // A moved-from vector holds an unspecified content, so it is cleared before the next fill reuses
  // it.
  m_vPendingRows.clear();
  return STATUS_OK;
}

StatusWord CConnectionHistoryDlg::AddToListCtrl(const ConnectionHistoryRow* row) {
  if (row == nullptr) {
    qDebug("CConnectionHistoryDlg::AddToListCtrl(): failed");
    return STATUS_FAILED;
  }
  // Collected for one insertion at the end of the fill.
  m_vPendingRows.push_back(*row);
  return STATUS_OK;
}

// Pending rows go too, so the next fill cannot bring in rows of another dealer.
void CConnectionHistoryDlg::ClearHistoryList() {
  m_vPendingRows.clear();
  m_cHistoryModel.Clear();
}

StatusWord CConnectionHistoryDlg::RefreshConnectionHistory() {
  if (m_ulWindowState != WINDOW_STATE_OPEN) return STATUS_FAILED;
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  CThreadSafeHash* history = moderator->GetDealerHistoryMap();
  if (history == nullptr) return STATUS_FAILED;
  // With one dealer in the map the first item becomes the selection, whatever was selected before.
  // With any other count the dealer list and its selection stay as they are and only the rows are
  // read again.
  if (history->GetCount() == 1) {
    if (FillDealerCombo() == STATUS_FAILED) return STATUS_FAILED;
    m_pcDealerCombo->setCurrentIndex(m_pcDealerCombo->count() > 0 ? 0 : -1);
  }
  // FillDealerCombo has already loaded the rows when it ran; loading them again adds no duplicates
  // because the handler clears first.
  OnCbnSelchangeDealerId();
  return STATUS_OK;
}
