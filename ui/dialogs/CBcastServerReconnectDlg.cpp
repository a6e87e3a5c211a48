/*
 * Lets the operator connect or disconnect a broadcast server by hand. One dialog serves two
 * servers: a news flag of 1 selects the news broadcast server in the title, the stored socket, the
 * component state and the request code, and any other value selects the plain one. The constructor
 * builds the controls and fills them from the moderator; each paint then matches the enabled
 * controls to the link's state. Both buttons lead to SendReconnectRequest, which reads the fields
 * back and passes one request to the moderator.
 */
#include "ui/dialogs/CBcastServerReconnectDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <string_view>

#include "config/DatabaseInformation.h"
#include "core/CFIXModerator.h"
#include "core/StatusBarWindows.h"
#include "engine/EngineRequests.h"
#include "foundation/BoundedText.h"
#include "ui/dialogs/CIPAddressEdit.h"
#include "ui/dialogs/DialogFont.h"
#include "ui/dialogs/DialogInputRules.h"
#include "ui/dialogs/DialogUnitLayout.h"

namespace {

constexpr std::size_t kAddressTextLength = 32;

std::string_view TrimBlanks(std::string_view text) {
  // Besides the space, the range from tab to carriage return covers newline, vertical tab and form
  // feed.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

CBcastServerReconnectDlg::CBcastServerReconnectDlg(QWidget* parent)
    : CBcastServerReconnectDlg(parent, 0) {}

CBcastServerReconnectDlg::CBcastServerReconnectDlg(QWidget* parent, std::uint32_t newsFlag)
    : QDialog(parent), m_ulNewsFlag(newsFlag) {
  setWindowTitle(QStringLiteral("Broadcast Server Reconnect"));
  setFont(DialogFont(QStringLiteral("Tahoma"), kDialogFontPixels));
  SizeInDialogUnits(this, 168, 71);

  PlaceInDialogUnits(new QLabel(QStringLiteral("BCast Server IP"), this), 1, 17, 51, 8);
  m_pcAddress = new CIPAddressEdit(this);
  PlaceInDialogUnits(m_pcAddress, 58, 14, 100, 13);
  PlaceInDialogUnits(new QLabel(QStringLiteral("UDP Port"), this), 2, 35, 31, 8);
  m_pcUdpPort = new QLineEdit(this);
  MakeDigitsOnly(*m_pcUdpPort);
  PlaceInDialogUnits(m_pcUdpPort, 37, 33, 40, 12);
  PlaceInDialogUnits(new QLabel(QStringLiteral("TCP Port"), this), 84, 35, 30, 8);
  m_pcTcpPort = new QLineEdit(this);
  MakeDigitsOnly(*m_pcTcpPort);
  PlaceInDialogUnits(m_pcTcpPort, 118, 33, 40, 12);
  m_pcConnect = new QPushButton(QStringLiteral("Connect"), this);
  // Enter in the dialog therefore means Connect, not Disconnect.
  m_pcConnect->setDefault(true);
  PlaceInDialogUnits(m_pcConnect, 75, 53, 40, 12);
  m_pcDisconnect = new QPushButton(QStringLiteral("Disconnect"), this);
  PlaceInDialogUnits(m_pcDisconnect, 119, 52, 40, 12);
  WidenToText(this);

  connect(m_pcConnect, &QPushButton::clicked, this,
          [this] { SendReconnectRequest(BCAST_ACTION_CONNECT); });
  connect(m_pcDisconnect, &QPushButton::clicked, this,
          [this] { SendReconnectRequest(BCAST_ACTION_DISCONNECT); });
  // Called last because it writes into the fields made above.
  OnInitDialog();
}

void CBcastServerReconnectDlg::OnInitDialog() {
  setWindowTitle(m_ulNewsFlag == 1 ? QStringLiteral("News Broadcast Server Reconnect")
                                   : QStringLiteral("Broadcast Server Reconnect"));
  LoadSocketInformation();
}

void CBcastServerReconnectDlg::LoadSocketInformation() {
  CFIXModerator* moderator = m_pcFIXModerator.load();
  // Without a moderator the fields stay as they were built.
  if (moderator == nullptr) return;
  const SocketInformation record =
      m_ulNewsFlag == 1 ? moderator->GetNewsBroadcastSocket() : moderator->GetServerSocket();

  // The field is cut to 32 characters before the blanks are trimmed.
  const std::string_view address =
      TrimBlanks(FieldText(record.tcpIpAddress).substr(0, kAddressTextLength));
  std::string_view parts[4];
  std::string_view rest = address;
  bool dotted = true;
  for (int part = 0; part < 3 && dotted; ++part) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
      dotted = false;
      break;
    }
    parts[part] = rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
  }
  parts[3] = rest;
  if (dotted) {
    std::uint32_t value = 0;
    for (const std::string_view part : parts) {
      value = (value << 8) | (static_cast<std::uint32_t>(DecimalValue(part)) & 0xFFu);
    }
    m_pcAddress->SetAddress(value);
  } else {
    m_pcAddress->ClearAddress();
  }
  m_pcUdpPort->setText(QString::number(static_cast<int>(record.udpPort)));
  m_pcTcpPort->setText(QString::number(static_cast<int>(record.tcpPort)));
}

void CBcastServerReconnectDlg::paintEvent(QPaintEvent* event) {
  // Done at each paint, so a link that changed while the dialog was covered or hidden shows its
  // present state when it is drawn again.
  EnableForLinkState();
  QDialog::paintEvent(event);
}

void CBcastServerReconnectDlg::EnableForLinkState() {
  int component = m_ulNewsFlag == 1 ? COMPONENT_NEWS_BROADCAST : COMPONENT_BROADCAST;
  // Stays 0 without a moderator, which counts as not connected and leaves Connect available.
  int state = 0;
  if (CFIXModerator* moderator = m_pcFIXModerator.load()) {
    moderator->GetComponentImage(&component, &state);
  }
  const bool connected = state != 0;
  // Address and ports are locked while connected, so they can be edited only when Connect is the
  // possible action.
  m_pcConnect->setEnabled(!connected);
  m_pcAddress->setEnabled(!connected);
  m_pcUdpPort->setEnabled(!connected);
  m_pcTcpPort->setEnabled(!connected);
  m_pcDisconnect->setEnabled(connected);
}

void CBcastServerReconnectDlg::SendReconnectRequest(std::uint8_t action) {
  const std::array<std::uint8_t, 4> octets = m_pcAddress->GetAddress();
  char address[sizeof(BroadcastReconnectRequest::address)] = {};
  std::snprintf(address, sizeof address, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);

  BroadcastReconnectRequest request;
  request.code = m_ulNewsFlag == 1 ? ENGINE_MSG_NEWS_BCAST_RECONNECT : ENGINE_MSG_BCAST_RECONNECT;
  // The action is all that differs between the buttons: a disconnect carries the address and both
  // ports too.
  request.action = action;
  CopyBoundedText(request.address, address);
  request.tcpPort = static_cast<std::uint32_t>(DecimalValue(m_pcTcpPort->text()));
  request.udpPort = static_cast<std::uint32_t>(DecimalValue(m_pcUdpPort->text()));
  if (CFIXModerator* moderator = m_pcFIXModerator.load()) {
    moderator->SendBroadcastReconnectRequest(&request);
  }
  // Hides the dialog whether or not a moderator took the request. The object lives on with its
  // field contents, which are loaded only during construction.
  hide();
}
