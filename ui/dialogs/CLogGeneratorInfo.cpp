/*
 * Lets the operator switch the engine's logs on and off, filter the broadcast log and set the
 * drainer's file size. Members mirror the controls, and UpdateData copies the whole set in one
 * direction or the other. OK checks the size and hands the settings on; Cancel reads the switches
 * back from the moderator and restores the broadcast filter from the copy kept when it was last
 * applied. Every way out hides the dialog, so the same object keeps its values for the next
 * showing.
 */
#include "ui/dialogs/CLogGeneratorInfo.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <string>

#include "core/CFIXModerator.h"
#include "core/OperatorInterface.h"
#include "engine/Pelgrane.h"
#include "foundation/BoundedText.h"
#include "ui/dialogs/DialogFont.h"
#include "ui/dialogs/DialogInputRules.h"
#include "ui/dialogs/DialogUnitLayout.h"

namespace {

constexpr int kUserIdLength = 10;
// Nine digits at most, so the number fits 32 bits.
constexpr int kNumberLength = 9;
constexpr std::int32_t kSmallestFileSizeMB = 1;
constexpr std::int32_t kLargestFileSizeMB = 100;

QCheckBox* CheckBox(const QString& text, QWidget* dialog, int x, int y, int width, int height) {
  auto* box = new QCheckBox(text, dialog);  // owned by the dialog
  PlaceInDialogUnits(box, x, y, width, height);
  return box;
}

QLineEdit* Edit(QWidget* dialog, int x, int y, int width, int height) {
  auto* edit = new QLineEdit(dialog);  // owned by the dialog
  PlaceInDialogUnits(edit, x, y, width, height);
  return edit;
}

void Label(const QString& text, QWidget* dialog, int x, int y, int width, int height) {
  PlaceInDialogUnits(new QLabel(text, dialog), x, y, width, height);  // owned by the dialog
}

void GroupBox(const QString& title, QWidget* dialog, int x, int y, int width, int height) {
  PlaceInDialogUnits(new QGroupBox(title, dialog), x, y, width, height);  // owned by the dialog
}

}  // namespace

CLogGeneratorInfo::CLogGeneratorInfo(QWidget* parent, CMessageBoxPrompter* prompter)
    : QDialog(parent), m_pcPrompter(prompter) {
  setWindowTitle(QStringLiteral("Log Generate"));
  setFont(InterfaceFont());
  SizeInDialogUnits(this, 186, 246);

  m_pcOk = new QPushButton(QStringLiteral("OK"), this);
  m_pcOk->setDefault(true);
  PlaceInDialogUnits(m_pcOk, 129, 21, 50, 14);
  m_pcCancel = new QPushButton(QStringLiteral("Cancel"), this);
  PlaceInDialogUnits(m_pcCancel, 129, 46, 50, 14);
  m_pcOMSLog = CheckBox(QStringLiteral("VX-OMS LOG"), this, 25, 16, 59, 10);
  m_pcTarvenLog = CheckBox(QStringLiteral("VX-TARVEN LOG"), this, 25, 32, 69, 10);
  m_pcLoginLogoffLog = CheckBox(QStringLiteral("LOGIN LOGOFF LOG"), this, 25, 48, 81, 10);
  GroupBox(QStringLiteral("BCAST LOG CONFIG"), this, 15, 66, 157, 87);
  m_pcBcastLog = CheckBox(QStringLiteral("BCAST LOG"), this, 26, 83, 53, 10);
  Label(QStringLiteral("UserId"), this, 72, 99, 22, 8);
  m_pcUserId = Edit(this, 102, 95, 58, 14);
  MakeUpperCase(*m_pcUserId);
  Label(QStringLiteral("MarketSegmentId"), this, 37, 117, 58, 8);
  m_pcMarketSegmentId = Edit(this, 102, 113, 58, 14);
  MakeDigitsOnly(*m_pcMarketSegmentId);
  Label(QStringLiteral("Token"), this, 72, 134, 20, 8);
  m_pcToken = Edit(this, 102, 132, 58, 14);
  MakeDigitsOnly(*m_pcToken);
  GroupBox(QStringLiteral("Tarven Request Response Log Config"), this, 15, 154, 157, 35);
  m_pcRequestLog = CheckBox(QStringLiteral("Request"), this, 26, 170, 43, 10);
  m_pcResponseLog = CheckBox(QStringLiteral("Response"), this, 102, 170, 47, 10);
  GroupBox(QStringLiteral("Log Drainer"), this, 15, 189, 157, 44);
  // A unit lower than its rectangle, so that it clears the file-size edit once it is
  // widened to its text.
  m_pcDrainerLog = CheckBox(QStringLiteral("VX-DRAINER LOG"), this, 26, 204, 74, 9);
  Label(QStringLiteral("File Size(MB)"), this, 51, 218, 41, 8);
  m_pcFileSize = Edit(this, 102, 213, 58, 14);
  MakeDigitsOnly(*m_pcFileSize);
  // Routes the edit's events through eventFilter below before the edit sees them.
  m_pcFileSize->installEventFilter(this);

  connect(m_pcOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(m_pcCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  connect(m_pcBcastLog, &QCheckBox::clicked, this, [this] { OnBnClickedBcastLog(); });
  connect(m_pcDrainerLog, &QCheckBox::clicked, this, [this] { OnBnClickedDrainerLog(); });
  WidenToText(this);
  // The configuration is read here, once at construction; showing the dialog again does not read
  // it.
  OnInitDialog();
}

void CLogGeneratorInfo::OnInitDialog() {
  UpdateData(false);
  LoadLogGenerateConfig();
  // The enabling follows the members, so it must come after the load has set them.
  EnableBcastLogInputs();
  EnableFileSize();
  UpdateData(false);
}

// Overwrites the switches and the file size but not the broadcast log's switch or filter, which
// the moderator call does not return. Without a moderator it changes nothing.
void CLogGeneratorInfo::LoadLogGenerateConfig() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return;
  moderator->GetLogGenerateConfig(m_nOMSLog, m_nTarvenLog, m_nLoginLogoffLog, m_nRequestLog,
                                  m_nResponseLog, m_nDrainerLog, m_nFileSize);
  m_pcUserId->setMaxLength(kUserIdLength);
  m_pcMarketSegmentId->setMaxLength(kNumberLength);
  m_pcToken->setMaxLength(kNumberLength);
  // UpdateData moves only the text form of the size, so the number must be turned into text before
  // the controls are set.
  m_strFileSize = QString::number(m_nFileSize);
  UpdateData(false);
}

// True copies the controls into the members, false the members into the controls. The whole set
// moves each time, so members changed in code must be shown with false before the next true, or
// the old control contents overwrite them.
void CLogGeneratorInfo::UpdateData(bool saveAndValidate) {
  const struct {
    QCheckBox* box;
    std::int32_t* member;
  } switches[] = {{m_pcOMSLog, &m_nOMSLog},
                  {m_pcTarvenLog, &m_nTarvenLog},
                  {m_pcLoginLogoffLog, &m_nLoginLogoffLog},
                  {m_pcRequestLog, &m_nRequestLog},
                  {m_pcResponseLog, &m_nResponseLog},
                  {m_pcBcastLog, &m_nBcastLog},
                  {m_pcDrainerLog, &m_nDrainerLog}};
  const struct {
    QLineEdit* edit;
    QString* member;
  } texts[] = {{m_pcUserId, &m_strUserId},
               {m_pcMarketSegmentId, &m_strMarketSegmentId},
               {m_pcToken, &m_strToken},
               {m_pcFileSize, &m_strFileSize}};
  for (const auto& entry : switches) {
    if (saveAndValidate) {
      *entry.member = entry.box->isChecked() ? 1 : 0;
    } else {
      // setChecked emits no clicked signal, so showing the members does not run the click handlers
      // again.
      entry.box->setChecked(*entry.member != 0);
    }
  }
  for (const auto& entry : texts) {
    if (saveAndValidate) {
      *entry.member = entry.edit->text();
    } else {
      entry.edit->setText(*entry.member);
    }
  }
}

// Reads the member, not the check box, so after a click UpdateData(true) has to run first.
void CLogGeneratorInfo::EnableBcastLogInputs() {
  const bool enabled = m_nBcastLog != 0;
  m_pcUserId->setEnabled(enabled);
  m_pcMarketSegmentId->setEnabled(enabled);
  m_pcToken->setEnabled(enabled);
}

void CLogGeneratorInfo::EnableFileSize() { m_pcFileSize->setEnabled(m_nDrainerLog != 0); }

void CLogGeneratorInfo::OnBnClickedBcastLog() {
  // Takes every control into the members, not just the box that was clicked, so Cancel has to
  // restore them all.
  UpdateData(true);
  EnableBcastLogInputs();
  UpdateData(false);
}

void CLogGeneratorInfo::OnBnClickedDrainerLog() {
  UpdateData(true);
  EnableFileSize();
  UpdateData(false);
}

void CLogGeneratorInfo::OnBnClickedOk() {
  UpdateData(true);
  m_nFileSize = DecimalValue(m_strFileSize);
  // Checked before anything is set: 1 and 100 pass, 0 and 101 are refused. A refusal keeps the
  // dialog open, even when there is no prompter to show the message.
  if (m_nFileSize < kSmallestFileSizeMB || m_nFileSize > kLargestFileSizeMB) {
    if (m_pcPrompter != nullptr) {
      m_pcPrompter->PostMessageBox("File size should be 1 to 100 MB", MessageBoxIcon::None);
    }
    return;
  }
  SetLogGenerateConfig(m_nOMSLog, m_nTarvenLog, m_nLoginLogoffLog, m_nRequestLog, m_nResponseLog,
                       m_nDrainerLog, m_nFileSize, nullptr, nullptr);
  // False means the user id is missing; the dialog then stays open so that it can be entered.
  if (!ApplyBcastLogConfig()) return;
  hide();
}

// Gives the engine the broadcast filter and records it in m_stAppliedBcastLog, the copy that
// Cancel goes back to. That record changes only when a configuration was really set.
bool CLogGeneratorInfo::ApplyBcastLogConfig() {
  // Filled with zeros, so with the log off it passes as an empty user id. Its 16 bytes hold the
  // ten characters the edit admits and the terminator.
  char userIdField[16] = {};
  if (m_nBcastLog == 0) {
    SetBCASTLOGConfig(0, userIdField, 0, 0);
    m_stAppliedBcastLog = {};
    return true;
  }
  // Trimmed before the test, so a user id of blanks alone counts as missing.
  const std::string userId = m_strUserId.trimmed().toStdString();
  if (userId.empty()) {
    if (m_pcPrompter != nullptr) {
      m_pcPrompter->PostMessageBox("User Id Must Be entered", MessageBoxIcon::None);
    }
    return false;
  }
  CopyBoundedText(userIdField, userId);
  SetBCASTLOGConfig(1, userIdField, DecimalValue(m_strMarketSegmentId.trimmed()),
                    DecimalValue(m_strToken.trimmed()));
  m_stAppliedBcastLog = {1, m_strUserId.trimmed(), m_strMarketSegmentId.trimmed(),
                         m_strToken.trimmed()};
  return true;
}

void CLogGeneratorInfo::OnBnClickedCancel() {
  // Comes before the filter is restored, since it also puts the current members into the controls;
  // the last UpdateData(false) then shows the complete restored set.
  LoadLogGenerateConfig();
  // A ticked BCAST LOG was taken at its click; the engine holds the filter last given.
  m_nBcastLog = m_stAppliedBcastLog.enabled;
  m_strUserId = m_stAppliedBcastLog.userId;
  m_strMarketSegmentId = m_stAppliedBcastLog.marketSegmentId;
  m_strToken = m_stAppliedBcastLog.token;
  // Both follow the restored members, so the inputs match the switches at the next showing.
  EnableBcastLogInputs();
  EnableFileSize();
  UpdateData(false);
  hide();
}

// Puts the members back into the controls, dropping what was typed since they were last taken.
// Unlike Cancel it does not read the moderator. The base class is not called, so the dialog is
// only hidden and no result is set.
void CLogGeneratorInfo::reject() {
  UpdateData(false);
  hide();
}

// Keeps the control contents in the members and sends nothing to the engine; the OK button is
// wired to OnBnClickedOk instead.
void CLogGeneratorInfo::accept() {
  UpdateData(true);
  hide();
}

// Returning true swallows the event, so the file-size edit never receives it.
bool CLogGeneratorInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pcFileSize) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // Only the right button is stopped; left presses still place the cursor and select text.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
        break;
      case QEvent::ContextMenu:
        // The menu that follows a right press would offer Paste.
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifier is tested as a bit, so Ctrl+Shift+V is swallowed as well.
        if (key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier)) return true;
        break;
      }
      default:
        break;
    }
  }
  // Everything else takes the usual path and reaches the edit.
  return QDialog::eventFilter(watched, event);
}
