/*
 * Edits per-dealer byte thresholds held in a table borrowed from the engine through the moderator.
 * RunModal fetches the table and fills the combo; after that, the controls and the members
 * m_strDealerId and m_strThreshold are kept in step by TakeControlsData and MoveDataToControls.
 * Save and Delete ask first, then write the table in place under its lock, and then send the
 * engine an update record. The table must be given back through ReleaseThrottlingTable, from
 * OnCancel or else from the destructor, which finally tells the main window that the dialog is
 * gone.
 */
#include "ui/dialogs/CUserwiseThrottlingConfiguration.h"

#include <QByteArray>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "engine/DealerRecords.h"
#include "engine/EngineMessages.h"
#include "engine/EngineRequests.h"
#include "foundation/BoundedText.h"
#include "foundation/CThreadSafeHash.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/dialogs/CFIXDialogManagerWindows.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/dialogs/DialogFont.h"
#include "ui/dialogs/DialogIcons.h"
#include "ui/dialogs/DialogUnitLayout.h"

namespace {

// Seven digits reach at most 9999999, which fits an int32 without clamping in DecimalValue.
constexpr int kThresholdLength = 7;
constexpr const char* kCaption = "TarvenGateway";

// The dealer ids stay the engine's bytes; only what is shown is decoded, byte for character.
QString ShownText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray KeyBytes(const std::string& bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The list keeps its items sorted, without regard to case; each item keeps its key.
void AddSorted(QComboBox& list, const std::string& key) {
  const QString text = ShownText(key);
  int at = 0;
  // Stops at the first item that sorts after the new text: "abd" added to "ABC", "XYZ" passes
  // "ABC" and goes in at index 1. An equal item stays ahead of the new one.
  while (at < list.count() && QString::compare(list.itemText(at), text, Qt::CaseInsensitive) <= 0) {
    ++at;
  }
  list.insertItem(at, text, KeyBytes(key));
}

QPushButton* MakeButton(const QString& text, QWidget* dialog) {
  auto* button = new QPushButton(text, dialog);  // owned by the dialog
  button->setAutoDefault(true);
  return button;
}

}  // namespace

CUserwiseThrottlingConfiguration::CUserwiseThrottlingConfiguration(
    CPostedMessageSink* mainWindow, CQtMessageBoxPrompter* prompter)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_pcMainWindow(mainWindow),
      m_pcPrompter(prompter) {
  setWindowTitle(QStringLiteral("Userwise Throttling Configuration"));
  setModal(true);
  setFont(InterfaceFont());
  SizeInDialogUnits(this, 162, 85);

  // Group boxes first, so they lie beneath the controls they frame.
  PlaceInDialogUnits(new QGroupBox(QStringLiteral("Userwise configuration"), this), 5, 2, 150, 48);
  PlaceInDialogUnits(new QGroupBox(this), 6, 50, 150, 29);

  auto* dealerLabel = new QLabel(QStringLiteral("Dealer &ID:"), this);
  PlaceInDialogUnits(dealerLabel, 10, 14, 34, 10);
  m_pcDealerCombo = new QComboBox(this);
  m_pcDealerCombo->setObjectName(QStringLiteral("DealerId"));
  PlaceInDialogUnits(m_pcDealerCombo, 92, 14, 45, 12);
  dealerLabel->setBuddy(m_pcDealerCombo);

  auto* thresholdLabel = new QLabel(QStringLiteral("&Threshold byte count:"), this);
  PlaceInDialogUnits(thresholdLabel, 10, 32, 74, 10);
  m_pcThresholdEdit = new CThrottlingByteCountEdit(this);
  m_pcThresholdEdit->setObjectName(QStringLiteral("ThresholdByteCount"));
  PlaceInDialogUnits(m_pcThresholdEdit, 92, 32, 45, 12);
  thresholdLabel->setBuddy(m_pcThresholdEdit);

  m_pcSaveButton = MakeButton(QStringLiteral("&Save"), this);
  PlaceInDialogUnits(m_pcSaveButton, 33, 61, 39, 12);
  m_pcDeleteButton = MakeButton(QStringLiteral("&Delete"), this);
  PlaceInDialogUnits(m_pcDeleteButton, 86, 61, 39, 12);
  // Takes Enter when no other button does. It is hidden and its handler is empty, so Enter in the
  // edit or the combo does not close the dialog.
  m_pcOkButton = MakeButton(QString(), this);
  PlaceInDialogUnits(m_pcOkButton, 139, 71, 9, 14);
  m_pcOkButton->setDefault(true);
  m_pcOkButton->hide();

  // activated fires for the operator's choice and not for setCurrentIndex(), so selecting a dealer
  // from code does not re-enter the handler.
  connect(m_pcDealerCombo, &QComboBox::activated, this, [this] { OnCbnSelchangeDealerId(); });
  // textChanged fires for setText() too, so MoveDataToControls can run this handler, which reads
  // the controls back into the members.
  connect(m_pcThresholdEdit, &QLineEdit::textChanged, this,
          [this] { OnEnChangeThresholdByteCount(); });
  connect(m_pcSaveButton, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(m_pcDeleteButton, &QPushButton::clicked, this, [this] { OnBnClickedDelete(); });
  connect(m_pcOkButton, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
}

CUserwiseThrottlingConfiguration::~CUserwiseThrottlingConfiguration() {
  // Covers a dialog that ends without OnCancel having released the table; the flag keeps it from
  // being released twice.
  if (m_bReleaseOwed) ReleaseThrottlingTable();
  // Posted only now, so the main window handles it after the modal run returned and
  // its command set the dialog's state: the state ends closed.
  if (m_pcMainWindow == nullptr) return;
  PostedMessage closed;
  closed.message = WM_DESTROY_THROTTLING_CONFIGURATION_DLG;
  m_pcMainWindow->PostMessage(std::move(closed));
}

void CUserwiseThrottlingConfiguration::RunModal() {
  OnInitDialog();
  exec();
}

bool CUserwiseThrottlingConfiguration::OnInitDialog() {
  setWindowIcon(ThrottlingIcon());
  // Without a table the dialog still opens, with an empty combo and both buttons disabled.
  if (FillDealerCombo() == STATUS_FAILED) return true;
  // The selection must be set before the refresh, which reads the dealer from the combo. -1 means
  // no selection, for an empty list.
  m_pcDealerCombo->setCurrentIndex(m_pcDealerCombo->count() > 0 ? 0 : -1);
  RefreshThrottlingInfo();
  m_pcThresholdEdit->setMaxLength(kThresholdLength);
  MoveDataToControls();
  return true;
}

void CUserwiseThrottlingConfiguration::OnCancel() {
  // done() hides the dialog, but exec() returns only after this handler does, so the release below
  // still comes before RunModal returns.
  done(QDialog::Accepted);
  ReleaseThrottlingTable();
}

void CUserwiseThrottlingConfiguration::ReleaseThrottlingTable() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  moderator->CleanThrottlingConfiguration();
  // The pointer is dropped with the release, so StoredThreshold and WriteThreshold refuse from
  // here on instead of touching a table given back. With no moderator, neither pointer nor flag
  // changes.
  m_pcThrottlingTable = nullptr;
  m_bReleaseOwed = false;
}

void CUserwiseThrottlingConfiguration::OnBnClickedOk() {}

void CUserwiseThrottlingConfiguration::keyPressEvent(QKeyEvent* event) {
  // Enter reaches the hidden default button; a focused push button takes its own.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, which is masked out so both Enter keys act alike;
  // Ctrl+Enter, for one, goes on to QDialog.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    m_pcOkButton->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Fetches the table and lists its dealers. A missing moderator, a failed fetch or a null table
// ends in the same failure, with both buttons disabled; an empty table is a success with an empty
// list.
StatusWord CUserwiseThrottlingConfiguration::FillDealerCombo() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  const auto fail = [this] {
    m_pcSaveButton->setEnabled(false);
    m_pcDeleteButton->setEnabled(false);
    return STATUS_FAILED;
  };
  if (moderator == nullptr) return fail();
  CThreadSafeHash* table = nullptr;
  std::int32_t count = 0;
  const StatusWord fetched = moderator->GetDealerwiseThrottlingConfiguration(table, count);
  if (fetched == STATUS_FAILED || table == nullptr) return fail();
  m_pcThrottlingTable = table;
  m_lEntryCount = count;
  // Set only once a table has really been obtained, so a failed fetch owes no release.
  m_bReleaseOwed = true;

  // The whole walk under the table's lock, so the engine cannot change the table
  // between two steps; the list is filled from the copy afterwards.
  std::vector<std::string> dealerIds;
  {
    std::lock_guard lock(*table);
    POSITION position = table->GetStartPosition();
    while (position != nullptr) {
      std::string dealerId;
      void* value = nullptr;
      table->GetNextAssoc(position, dealerId, value);
      if (value != nullptr) dealerIds.push_back(std::move(dealerId));
    }
  }
  for (const std::string& dealerId : dealerIds) {
    // MatchFixedString ignores case, so ids that differ only in case share one row, that of the
    // first one walked.
    if (m_pcDealerCombo->findText(ShownText(dealerId), Qt::MatchFixedString) < 0) {
      AddSorted(*m_pcDealerCombo, dealerId);
    }
  }
  m_pcSaveButton->setEnabled(false);
  m_pcDeleteButton->setEnabled(false);
  return STATUS_OK;
}

void CUserwiseThrottlingConfiguration::TakeControlsData() {
  // The id comes from the item's data, not its text, so table lookups use the engine's own bytes.
  m_strDealerId = m_pcDealerCombo->currentData().toByteArray().toStdString();
  m_strThreshold = m_pcThresholdEdit->text();
}

void CUserwiseThrottlingConfiguration::MoveDataToControls() {
  const int index = m_pcDealerCombo->findData(KeyBytes(m_strDealerId));
  if (index >= 0 && index != m_pcDealerCombo->currentIndex()) {
    m_pcDealerCombo->setCurrentIndex(index);
  }
  // Setting equal text again would move the cursor to the end and clear the undo history.
  if (m_pcThresholdEdit->text() != m_strThreshold) m_pcThresholdEdit->setText(m_strThreshold);
}

// Empty means no table or no record for the dealer; 0 means a record without a threshold. Callers
// treat the two differently. The number is copied out under the lock, so no record pointer
// outlives it.
std::optional<std::int32_t> CUserwiseThrottlingConfiguration::StoredThreshold(
    const std::string& dealerId) {
  if (m_pcThrottlingTable == nullptr) return std::nullopt;
  std::lock_guard lock(*m_pcThrottlingTable);
  void* value = nullptr;
  if (!m_pcThrottlingTable->Lookup(dealerId.c_str(), value) || value == nullptr) {
    return std::nullopt;
  }
  const std::int32_t threshold = static_cast<const DealerThrottlingInfo*>(value)->threshold;
  return threshold;
}

// Changes the engine's record in place, holding the lock across lookup and write so the record
// cannot be removed in between by another holder of that lock. False means nothing was written,
// and the callers then send nothing.
bool CUserwiseThrottlingConfiguration::WriteThreshold(const std::string& dealerId,
                                                      std::int32_t threshold) {
  if (m_pcThrottlingTable == nullptr) return false;
  std::lock_guard lock(*m_pcThrottlingTable);
  void* value = nullptr;
  if (!m_pcThrottlingTable->Lookup(dealerId.c_str(), value) || value == nullptr) return false;
  static_cast<DealerThrottlingInfo*>(value)->threshold = threshold;
  return true;
}

StatusWord CUserwiseThrottlingConfiguration::RefreshThrottlingInfo() {
  return UpdateThresholdDisplay();
}

// Shows the selected dealer's stored threshold: 500 gives the text "500" with Delete enabled, 0
// gives an empty box with Delete disabled. Save is off in both cases, as nothing differs from the
// table yet. Without a record, the buttons and the text stay as they are.
StatusWord CUserwiseThrottlingConfiguration::UpdateThresholdDisplay() {
  TakeControlsData();
  const std::optional<std::int32_t> threshold = StoredThreshold(m_strDealerId);
  if (!threshold) return STATUS_FAILED;
  if (*threshold != 0) {
    m_pcSaveButton->setEnabled(false);
    m_pcDeleteButton->setEnabled(true);
    m_strThreshold = QString::number(*threshold);
  } else {
    m_pcSaveButton->setEnabled(false);
    m_pcDeleteButton->setEnabled(false);
    m_strThreshold.clear();
  }
  // Must follow the button changes: new text runs OnEnChangeThresholdByteCount, which finds it
  // equal to the stored value and leaves Save off.
  MoveDataToControls();
  return STATUS_OK;
}

void CUserwiseThrottlingConfiguration::OnCbnSelchangeDealerId() {
  TakeControlsData();
  RefreshThrottlingInfo();
}

// Reads leading digits and stops at the first other character: "12a3" gives 12, "abc" gives 0.
// Larger numbers are clamped, so "2147483648" gives INT32_MAX. The check after each digit keeps
// the 64-bit sum from overflowing, however long the text.
std::int32_t CUserwiseThrottlingConfiguration::DecimalValue(const QString& text) {
  std::int64_t value = 0;
  for (const QChar character : text) {
    if (character < QLatin1Char('0') || character > QLatin1Char('9')) break;
    value = value * 10 + (character.unicode() - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<std::int32_t>(value);
}

void CUserwiseThrottlingConfiguration::OnEnChangeThresholdByteCount() {
  TakeControlsData();
  const std::optional<std::int32_t> threshold = StoredThreshold(m_strDealerId);
  if (!threshold) return;
  if (m_strThreshold.isEmpty()) {
    m_pcSaveButton->setEnabled(false);
    return;
  }
  const std::int32_t value = DecimalValue(m_strThreshold);
  // Zero cannot be saved, since a stored 0 stands for no threshold; Delete is the way to it.
  if (value == 0) {
    m_pcSaveButton->setEnabled(false);
  } else if (value != *threshold) {
    m_pcSaveButton->setEnabled(true);
  }
}

bool CUserwiseThrottlingConfiguration::Ask(const char* question) {
  // Without a prompter the answer counts as No, so nothing is saved or deleted unasked.
  if (m_pcPrompter == nullptr) return false;
  return m_pcPrompter->AskYesNo(question, kCaption);
}

void CUserwiseThrottlingConfiguration::SendThrottlingUpdate(const std::string& dealerId,
                                                            std::int32_t threshold, char action) {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  ThrottlingUpdateRecord record;
  // The first 5 characters, zero-padded; the terminator byte follows them.
  char dealerText[sizeof record.dealerId + 1] = {};
  CopyBoundedText(dealerText, dealerId);
  // Copies the field's size and leaves the terminator behind: "ABCDEFG" is sent as "ABCDE", and
  // "AB" as "AB" plus three zero bytes.
  std::memcpy(record.dealerId, dealerText, sizeof record.dealerId);
  record.threshold = threshold;
  record.action = action;
  EngineMessage message;
  message.SetPayload(&record, sizeof record);
  moderator->SendMessageToEngine(&message);  // the engine's answer is not awaited
}

void CUserwiseThrottlingConfiguration::OnBnClickedSave() {
  if (m_pcFIXModerator.load() == nullptr) return;
  TakeControlsData();
  if (!Ask("Do you want to save the changes?")) {
    // No discards the edit: with 500 stored and 800 typed, the box shows 500 again.
    RefreshThrottlingInfo();
    return;
  }
  const std::int32_t threshold = DecimalValue(m_strThreshold);
  // The table is written before the engine is told, so a dealer whose record is gone gets no
  // message.
  if (!WriteThreshold(m_strDealerId, threshold)) return;
  SendThrottlingUpdate(m_strDealerId, threshold, THROTTLING_ACTION_UPDATE);
  // The typed value is now the stored one, so there is nothing left to save but something to
  // delete.
  m_pcSaveButton->setEnabled(false);
  m_pcDeleteButton->setEnabled(true);
  m_pcDealerCombo->setFocus();
  MoveDataToControls();
}

void CUserwiseThrottlingConfiguration::OnBnClickedDelete() {
  if (m_pcFIXModerator.load() == nullptr) return;
  TakeControlsData();
  if (!Ask("Are you sure you want to delete?")) {
    RefreshThrottlingInfo();
    return;
  }
  // Deleting stores 0 and keeps the record and its combo item, so the dealer can be given a new
  // threshold later.
  if (!WriteThreshold(m_strDealerId, 0)) return;
  SendThrottlingUpdate(m_strDealerId, 0, THROTTLING_ACTION_DELETE);
  m_pcSaveButton->setEnabled(false);
  m_pcDeleteButton->setEnabled(false);
  // Cleared after TakeControlsData, which would otherwise refill it from the edit, and before
  // MoveDataToControls, which empties the box from it.
  m_strThreshold.clear();
  m_pcDealerCombo->setFocus();
  MoveDataToControls();
}
