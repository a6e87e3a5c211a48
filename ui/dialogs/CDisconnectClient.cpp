/*
 * Sends the engine one of two requests, a client's disconnection or a new broadcast delay, from
 * one set of controls. The mode must be set before the first show, because showEvent lays the
 * controls out for it just once. Both button handlers check or copy the input into a request, pass
 * it through SendToEngine and report the status on the result line. The delay lives in a global,
 * so the next dialog can show it even when the engine cannot be asked.
 */
#include "ui/dialogs/CDisconnectClient.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "core/CFIXModerator.h"
#include "engine/EngineMessages.h"
#include "engine/EngineRequests.h"
#include "foundation/BoundedText.h"
#include "ui/dialogs/DialogFont.h"
#include "ui/dialogs/DialogInputRules.h"
#include "ui/dialogs/DialogUnitLayout.h"

std::int32_t g_nBcastDelayTime = 0;

namespace {

constexpr int kIdLength = 10;
// Nine digits keep the value within 32 bits: 999999999 fits below 2147483647, while ten digits
// might not.
constexpr int kDelayLength = 9;

// Wraps the payload in the envelope and sends it; STATUS_FAILED without a moderator.
template <class Payload>
StatusWord SendToEngine(const Payload& payload) {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return STATUS_FAILED;
  EngineMessage message;
  // The request travels as its raw bytes, so Payload must be a plain struct that holds its data in
  // itself.
  message.SetPayload(&payload, sizeof payload);
  return moderator->SendMessageToEngine(&message);
}

}  // namespace

CDisconnectClient::CDisconnectClient(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Disconnect Client"));
  setFont(InterfaceFont());
  SizeInDialogUnits(this, 186, 101);

  m_pcGroupIdLabel = new QLabel(QStringLiteral("Group Id"), this);
  PlaceInDialogUnits(m_pcGroupIdLabel, 31, 18, 32, 8);
  m_pcGroupId = new QLineEdit(this);
  MakeUpperCase(*m_pcGroupId);
  PlaceInDialogUnits(m_pcGroupId, 83, 14, 79, 14);
  m_pcValueLabel = new QLabel(this);
  PlaceInDialogUnits(m_pcValueLabel, 31, 36, 32, 8);
  m_pcUserId = new QLineEdit(this);
  MakeUpperCase(*m_pcUserId);
  PlaceInDialogUnits(m_pcUserId, 83, 33, 80, 14);
  m_pcUpdate = new QPushButton(QStringLiteral("Update"), this);
  PlaceInDialogUnits(m_pcUpdate, 27, 72, 50, 14);
  m_pcResult = new QLabel(this);
  // Wider than its 155 units, to the dialog's right margin: the longest result is
  // longer than those in any font.
  PlaceInDialogUnits(m_pcResult, 17, 54, 159, 9);
  m_pcCancel = new QPushButton(QStringLiteral("Cancel"), this);
  PlaceInDialogUnits(m_pcCancel, 107, 72, 50, 14);
  // The delay edit takes the same rectangle as the user id edit, and Disconnect below takes that
  // of Update. OnInitDialog must therefore hide one of each pair.
  m_pcDelay = new QLineEdit(this);
  MakeDigitsOnly(*m_pcDelay);
  PlaceInDialogUnits(m_pcDelay, 83, 33, 80, 14);
  m_pcDisconnect = new QPushButton(QStringLiteral("Disconnect"), this);
  PlaceInDialogUnits(m_pcDisconnect, 27, 72, 50, 14);

  connect(m_pcDisconnect, &QPushButton::clicked, this, [this] { OnBnClickedDisconnect(); });
  connect(m_pcUpdate, &QPushButton::clicked, this, [this] { OnBnClickedUpdate(); });
  connect(m_pcCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDisconnectClient::showEvent(QShowEvent* event) {
  // The mode is set between construction and the run, so the controls follow it here.
  if (!m_bInitialised) {
    m_bInitialised = true;
    OnInitDialog();
    // Comes after OnInitDialog, which sets the label texts that the widths depend on.
    WidenToText(this);
  }
  QDialog::showEvent(event);
}

void CDisconnectClient::OnInitDialog() {
  // Every mode but DISCONNECT_MODE_CLIENT falls through to the delay set-up below.
  if (m_nMode == DISCONNECT_MODE_CLIENT) {
    setWindowTitle(QStringLiteral("Disconnect Client"));
    m_pcValueLabel->setText(QStringLiteral("User Id"));
    m_pcUpdate->hide();
    m_pcDelay->hide();
    m_pcGroupIdLabel->show();
    m_pcGroupId->show();
    m_pcUserId->show();
    m_pcDisconnect->show();
    m_pcGroupId->setMaxLength(kIdLength);
    m_pcUserId->setMaxLength(kIdLength);
    m_pcUserId->setText(m_strUserId);
    m_pcDisconnect->setDefault(true);
    m_pcGroupId->setFocus();
    return;
  }
  std::int32_t delay = 0;
  if (CFIXModerator* moderator = m_pcFIXModerator.load()) {
    // Without a moderator, or when the read fails, the global keeps the last known delay and that
    // is what the edit shows.
    if (moderator->GetBCastDelayTime(delay) != STATUS_FAILED) g_nBcastDelayTime = delay;
  }
  setWindowTitle(QStringLiteral("Bcast Delay Time"));
  m_pcValueLabel->setText(QStringLiteral("Delay Time ms"));
  m_pcDisconnect->hide();
  m_pcUserId->hide();
  m_pcGroupIdLabel->hide();
  m_pcGroupId->hide();
  m_pcUpdate->show();
  m_pcDelay->show();
  m_pcDelay->setMaxLength(kDelayLength);
  m_pcDelay->setText(QString::number(g_nBcastDelayTime));
  m_pcUpdate->setDefault(true);
  m_pcDelay->setFocus();
}

void CDisconnectClient::OnBnClickedDisconnect() {
  // In delay mode this handler acts as Update, so a disconnect request cannot leave from there.
  if (m_nMode != DISCONNECT_MODE_CLIENT) {
    OnBnClickedUpdate();
    return;
  }
  m_pcResult->clear();
  const std::string groupId = m_pcGroupId->text().toStdString();
  // The group is checked first, so with both fields empty only the group message appears. Nothing
  // is sent until both are filled.
  if (groupId.empty()) {
    m_pcResult->setText(QStringLiteral("Group Id Must Be entered"));
    return;
  }
  m_strUserId = m_pcUserId->text();
  const std::string userId = m_strUserId.toStdString();
  if (userId.empty()) {
    m_pcResult->setText(QStringLiteral("User Id Must Be entered"));
    return;
  }
  DisconnectClientRequest request;
  CopyBoundedText(request.userId, userId, kIdLength);
  CopyBoundedText(request.groupId, groupId, kIdLength);
  // The text reflects only the status of the send.
  m_pcResult->setText(SendToEngine(request) != STATUS_FAILED
                          ? QStringLiteral("Disconnect Message Successfully Sent to client.")
                          : QStringLiteral("Send Disconnect Message Failed."));
}

void CDisconnectClient::OnBnClickedUpdate() {
  m_pcResult->clear();
  const QString text = m_pcDelay->text();
  BroadcastDelayRequest request;
  // The delay goes to the engine as text, not as a number.
  CopyBoundedText(request.delayText, text.toStdString(), kDelayLength);
  if (SendToEngine(request) != STATUS_FAILED) {
    m_pcResult->setText(QStringLiteral("Delay Time Set Successfully"));
    // Changed only after a successful send, so a failure leaves the last accepted delay for the
    // next dialog to fall back on.
    g_nBcastDelayTime = DecimalValue(text);
  } else {
    m_pcResult->setText(QStringLiteral("Delay Time Set Failed"));
  }
}
