// CBcastServerReconnectDlg: connects or disconnects the engine's broadcast server
// (news flag 0) or its news-broadcast server (news flag 1). Modeless: made once,
// it loads the moderator's socket record when made and afterwards keeps what the
// operator left in it; Connect and Disconnect send the request and hide it. Its
// enabled controls follow the link's state every time it paints. Interface thread only.
#pragma once

#include <QDialog>
#include <cstdint>

class CIPAddressEdit;
class QLineEdit;
class QPushButton;

inline constexpr int IDD_BCAST_SERVER_RECONNECT = 160;

class CBcastServerReconnectDlg : public QDialog {
  Q_OBJECT

 public:
  // The broadcast server's dialog.
  explicit CBcastServerReconnectDlg(QWidget* parent);
  // newsFlag 1: the news-broadcast server's.
  CBcastServerReconnectDlg(QWidget* parent, std::uint32_t newsFlag);

  std::uint32_t NewsFlag() const { return m_ulNewsFlag; }
  // The controls, for tests.
  CIPAddressEdit& AddressControl() const { return *m_pcAddress; }
  QLineEdit& UdpPortEdit() const { return *m_pcUdpPort; }
  QLineEdit& TcpPortEdit() const { return *m_pcTcpPort; }
  QPushButton& ConnectButton() const { return *m_pcConnect; }
  QPushButton& DisconnectButton() const { return *m_pcDisconnect; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnInitDialog();
  // The moderator's record of this server into the controls.
  void LoadSocketInformation();
  // Connect and the three inputs while the link is down, Disconnect while it is up.
  void EnableForLinkState();
  // action: BCAST_ACTION_CONNECT or BCAST_ACTION_DISCONNECT.
  void SendReconnectRequest(std::uint8_t action);

  const std::uint32_t m_ulNewsFlag;
  CIPAddressEdit* m_pcAddress = nullptr;  // the children are owned by the dialog
  QLineEdit* m_pcUdpPort = nullptr;
  QLineEdit* m_pcTcpPort = nullptr;
  QPushButton* m_pcConnect = nullptr;
  QPushButton* m_pcDisconnect = nullptr;
};
