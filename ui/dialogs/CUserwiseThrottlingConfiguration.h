// CUserwiseThrottlingConfiguration: "Userwise Throttling Configuration". The
// operator picks a dealer of the engine's throttling table, sees its threshold byte
// count, and saves a new one or deletes it; each change is written in place in the
// engine's table and sent to the engine as a ThrottlingUpdateRecord, whose answer is
// not awaited. The engine may change its table on its own threads, so every walk and
// every look-up with its read or write holds the table's own lock. The table is the
// engine's from initialisation until the dialog closes; once gone the dialog posts
// WM_DESTROY_THROTTLING_CONFIGURATION_DLG to the main window. Interface thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "core/CFIXDialogManager.h"
#include "ui/dialogs/CThrottlingByteCountEdit.h"

class CPostedMessageSink;
class CQtMessageBoxPrompter;
class CThreadSafeHash;

class CUserwiseThrottlingConfiguration : public QDialog, public CManagedDialog {
  Q_OBJECT

 public:
  // mainWindow: where the closing message goes; prompter: the two questions (null
  // answers No). Either may be null; both outlive the dialog.
  CUserwiseThrottlingConfiguration(CPostedMessageSink* mainWindow,
                                   CQtMessageBoxPrompter* prompter);
  // Releases a table still held, posts the closing message, then the window goes.
  ~CUserwiseThrottlingConfiguration() override;

  void RunModal() override;
  StatusWord Refresh() override { return RefreshThrottlingInfo(); }

  // Fetches the table, lists its dealers and shows the first one's threshold.
  bool OnInitDialog();
  // Esc and the close box: ends like an OK and releases the engine's table.
  void OnCancel();
  // The hidden default button, which Enter reaches: does nothing.
  virtual void OnBnClickedOk();
  void OnCbnSelchangeDealerId();
  void OnEnChangeThresholdByteCount();
  void OnBnClickedSave();
  void OnBnClickedDelete();
  // Shows the selected dealer's stored threshold; STATUS_FAILED (nothing changed)
  // when the dealer is not in the table.
  StatusWord RefreshThrottlingInfo();

  QComboBox& DealerList() { return *m_pcDealerCombo; }
  CThrottlingByteCountEdit& ThresholdBox() { return *m_pcThresholdEdit; }
  QPushButton& SaveButton() { return *m_pcSaveButton; }
  QPushButton& DeleteButton() { return *m_pcDeleteButton; }

  // The value of a threshold text: its leading digits, 0 when there are none.
  static std::int32_t DecimalValue(const QString& text);

 protected:
  void reject() override { OnCancel(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  StatusWord FillDealerCombo();
  StatusWord UpdateThresholdDisplay();
  // The controls' texts into the members, and back.
  void TakeControlsData();
  void MoveDataToControls();
  // The dealer's stored threshold, looked up and read under the table's lock.
  std::optional<std::int32_t> StoredThreshold(const std::string& dealerId);
  // Looks the dealer up and writes its threshold under the table's lock; false when
  // the dealer is not in the table.
  bool WriteThreshold(const std::string& dealerId, std::int32_t threshold);
  void SendThrottlingUpdate(const std::string& dealerId, std::int32_t threshold, char action);
  void ReleaseThrottlingTable();
  bool Ask(const char* question);

  CPostedMessageSink* const m_pcMainWindow;
  CQtMessageBoxPrompter* const m_pcPrompter;
  CThreadSafeHash* m_pcThrottlingTable = nullptr;  // the engine's; null until fetched
  std::int32_t m_lEntryCount = 0;
  bool m_bReleaseOwed = false;  // fetched and not yet released
  // Owned by the dialog as its children.
  CThrottlingByteCountEdit* m_pcThresholdEdit;
  QPushButton* m_pcDeleteButton;
  QPushButton* m_pcSaveButton;
  QComboBox* m_pcDealerCombo;
  QPushButton* m_pcOkButton;
  std::string m_strDealerId;  // the table's key, the engine's bytes
  QString m_strThreshold;
};
