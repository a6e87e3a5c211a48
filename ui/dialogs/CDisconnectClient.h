// CDisconnectClient: in mode 1 disconnects one client (group id and user id), in
// mode 2 sets the engine's broadcast delay. Modal, made anew for each run with its
// mode set before it runs; the result of each send shows on its result line and the
// dialog stays open until Cancel. Interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int IDD_DISCONNECT_CLIENT = 164;
inline constexpr std::int16_t DISCONNECT_MODE_CLIENT = 1;
inline constexpr std::int16_t DISCONNECT_MODE_BCAST_DELAY = 2;

// The broadcast delay in milliseconds the delay dialog last read from the engine or
// last set with success; 0 at start. Interface thread only.
extern std::int32_t g_nBcastDelayTime;

class CDisconnectClient : public QDialog {
  Q_OBJECT

 public:
  explicit CDisconnectClient(QWidget* parent = nullptr);

  // Set before the dialog runs: DISCONNECT_MODE_CLIENT or any other (the delay).
  std::int16_t m_nMode = DISCONNECT_MODE_CLIENT;

  // Sets the controls up for the mode; runs when the dialog is first shown.
  void OnInitDialog();
  void OnBnClickedDisconnect();
  void OnBnClickedUpdate();

  // The controls, for tests.
  QLineEdit& GroupIdEdit() const { return *m_pcGroupId; }
  QLineEdit& UserIdEdit() const { return *m_pcUserId; }
  QLineEdit& DelayEdit() const { return *m_pcDelay; }
  QLabel& ValueLabel() const { return *m_pcValueLabel; }
  QLabel& GroupIdLabel() const { return *m_pcGroupIdLabel; }
  QLabel& ResultLine() const { return *m_pcResult; }
  QPushButton& UpdateButton() const { return *m_pcUpdate; }
  QPushButton& DisconnectButton() const { return *m_pcDisconnect; }
  QPushButton& CancelButton() const { return *m_pcCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString m_strUserId;  // exchanged with the user id edit
  bool m_bInitialised = false;
  QLabel* m_pcGroupIdLabel = nullptr;  // the children are owned by the dialog
  QLineEdit* m_pcGroupId = nullptr;
  QLabel* m_pcValueLabel = nullptr;
  QLineEdit* m_pcUserId = nullptr;
  QPushButton* m_pcUpdate = nullptr;
  QLabel* m_pcResult = nullptr;
  QPushButton* m_pcCancel = nullptr;
  QLineEdit* m_pcDelay = nullptr;
  QPushButton* m_pcDisconnect = nullptr;
};
