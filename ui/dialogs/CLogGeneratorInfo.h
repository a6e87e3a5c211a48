// CLogGeneratorInfo: the engine's log switches, its broadcast-log filter and the
// drainer log's file size. Modeless: made once, it loads the engine's settings when
// made; OK applies them to the engine and hides it, Cancel reloads them from the
// engine (and shows the broadcast-log filter last given to it), Esc and the close
// box show again what was last loaded or taken. Message boxes go through the
// prompter. Interface thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class CMessageBoxPrompter;
class QCheckBox;
class QLineEdit;
class QPushButton;

inline constexpr int IDD_LOG_GENERATE = 163;

class CLogGeneratorInfo : public QDialog {
  Q_OBJECT

 public:
  // prompter: shows the dialog's boxes; null drops them. It outlives the dialog.
  explicit CLogGeneratorInfo(QWidget* parent, CMessageBoxPrompter* prompter);

  void OnBnClickedOk();
  void OnBnClickedCancel();

  // The controls, for tests.
  QPushButton& OkButton() const { return *m_pcOk; }
  QPushButton& CancelButton() const { return *m_pcCancel; }
  QCheckBox& OMSLogCheck() const { return *m_pcOMSLog; }
  QCheckBox& TarvenLogCheck() const { return *m_pcTarvenLog; }
  QCheckBox& LoginLogoffLogCheck() const { return *m_pcLoginLogoffLog; }
  QCheckBox& BcastLogCheck() const { return *m_pcBcastLog; }
  QLineEdit& UserIdEdit() const { return *m_pcUserId; }
  QLineEdit& MarketSegmentIdEdit() const { return *m_pcMarketSegmentId; }
  QLineEdit& TokenEdit() const { return *m_pcToken; }
  QCheckBox& RequestLogCheck() const { return *m_pcRequestLog; }
  QCheckBox& ResponseLogCheck() const { return *m_pcResponseLog; }
  QCheckBox& DrainerLogCheck() const { return *m_pcDrainerLog; }
  QLineEdit& FileSizeEdit() const { return *m_pcFileSize; }

 public slots:
  // Esc and the close box: the members shown again, the dialog hidden.
  void reject() override;
  // The dialog's own OK command: the controls taken, nothing applied, the dialog hidden.
  void accept() override;

 protected:
  // Keeps pasting out of the file-size edit.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void LoadLogGenerateConfig();
  // False when BCAST LOG is checked without a user id; the filter is then not sent.
  bool ApplyBcastLogConfig();
  void OnBnClickedBcastLog();
  void OnBnClickedDrainerLog();
  void EnableBcastLogInputs();
  void EnableFileSize();
  // true: the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);

  // The members the controls exchange with, in order.
  std::int32_t m_nOMSLog = 0;
  std::int32_t m_nTarvenLog = 0;
  std::int32_t m_nLoginLogoffLog = 0;
  std::int32_t m_nRequestLog = 0;
  std::int32_t m_nResponseLog = 0;
  std::int32_t m_nBcastLog = 0;
  QString m_strUserId;
  QString m_strMarketSegmentId;
  QString m_strToken;
  std::int32_t m_nDrainerLog = 1;
  QString m_strFileSize = QStringLiteral("100");
  std::int32_t m_nFileSize = 100;  // as the text says, until the engine answers

  // The broadcast-log filter last given to the engine, which does not report it:
  // Cancel shows it again with the settings the engine does report.
  struct BcastLogFilter {
    std::int32_t enabled = 0;
    QString userId, marketSegmentId, token;
  };
  BcastLogFilter m_stAppliedBcastLog;

  CMessageBoxPrompter* const m_pcPrompter;
  QPushButton* m_pcOk = nullptr;  // the children are owned by the dialog
  QPushButton* m_pcCancel = nullptr;
  QCheckBox* m_pcOMSLog = nullptr;
  QCheckBox* m_pcTarvenLog = nullptr;
  QCheckBox* m_pcLoginLogoffLog = nullptr;
  QCheckBox* m_pcBcastLog = nullptr;
  QLineEdit* m_pcUserId = nullptr;
  QLineEdit* m_pcMarketSegmentId = nullptr;
  QLineEdit* m_pcToken = nullptr;
  QCheckBox* m_pcRequestLog = nullptr;
  QCheckBox* m_pcResponseLog = nullptr;
  QCheckBox* m_pcDrainerLog = nullptr;
  QLineEdit* m_pcFileSize = nullptr;
};
