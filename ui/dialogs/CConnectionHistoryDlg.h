// CConnectionHistoryDlg: "Connection History Log". The operator picks a group, then
// one of its dealers, and sees every login and logoff of that dealer, oldest first,
// with its address and time of day. It reads the moderator's group and history maps
// at initialisation and at each selection change; Esc, Enter and the close box end
// it and free every row. Once gone it posts WM_DESTROY_CONNECTION_HISTORY_LOG to the
// main window. Interface thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QTableView>
#include <cstdint>
#include <vector>

#include "core/CFIXDialogManager.h"
#include "ui/models/ConnectionHistoryModel.h"

class CPostedMessageSink;

class CConnectionHistoryDlg : public QDialog, public CManagedDialog {
  Q_OBJECT

 public:
  // mainWindow: where the closing message goes; null drops it.
  explicit CConnectionHistoryDlg(CPostedMessageSink* mainWindow);
  // Posts the closing message, then the window goes.
  ~CConnectionHistoryDlg() override;

  void RunModal() override;
  StatusWord Refresh() override { return RefreshConnectionHistory(); }

  // Fills the lists from the moderator and sets the window state to open.
  bool OnInitDialog();
  // Esc and the close box: ends like an OK, frees the rows, the state closed.
  void OnCancel();
  void OnCbnSelchangeGroupId();
  void OnCbnSelchangeDealerId();
  // Only while open: with exactly one dealer in the history map the dealer list is
  // filled again; then the selected dealer's history is shown again.
  StatusWord RefreshConnectionHistory();

  std::uint32_t WindowState() const { return m_ulWindowState; }
  QComboBox& GroupList() { return *m_pcGroupCombo; }
  QComboBox& DealerList() { return *m_pcDealerCombo; }
  QTableView& HistoryList() { return *m_pcHistoryList; }
  const ConnectionHistoryModel& HistoryRows() const { return m_cHistoryModel; }

 protected:
  void reject() override { OnCancel(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  StatusWord FillGroupCombo();
  StatusWord FillDealerCombo();
  StatusWord FillConnectionHistoryList();
  StatusWord AddToListCtrl(const ConnectionHistoryRow* row);
  void ClearHistoryList();

  CPostedMessageSink* const m_pcMainWindow;
  std::uint32_t m_ulWindowState;
  ConnectionHistoryModel m_cHistoryModel;
  std::vector<ConnectionHistoryRow> m_vPendingRows;  // rows of one fill, added as one batch
  // Owned by the dialog as its children.
  QTableView* m_pcHistoryList;
  QComboBox* m_pcDealerCombo;
  QComboBox* m_pcGroupCombo;
};
