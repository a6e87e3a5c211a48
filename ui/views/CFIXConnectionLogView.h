// CFIXConnectionLogView: the connection-log window's list, one row per dealer
// connection. The interface thread only queues 216-byte copies (with the session
// mode each arrived in) under the queue lock and sets the wake event; the view's
// display thread keys each record to its row and hands the row changes back to the
// interface thread in order, in batches, without waiting for it. The interface
// thread applies them in slices, one per turn of its event loop. Destroying the view
// stops and joins the display thread and frees every record still queued.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"
#include "platform/Event.h"
#include "ui/CInterfaceThreadCall.h"
#include "ui/models/ConnectionLogModel.h"
#include "ui/models/ConnectionLogRows.h"
#include "ui/views/CDisplayView.h"

class CThreadSafeHash;

class CFIXConnectionLogView : public CDisplayView {
  Q_OBJECT

 public:
  // sessionColumn: the session mode is on at opening, so the list has a Session ID column.
  explicit CFIXConnectionLogView(bool sessionColumn, QWidget* parent = nullptr);
  ~CFIXConnectionLogView() override;

  // Interface thread. Queues a copy of every record of the dealer map (key text to
  // UIConnectionStatus*), in the map's order, keyed in `sessionMode`.
  StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap, std::uint16_t sessionMode);
  // Interface thread. Queues a copy of one record, keyed in `sessionMode`.
  StatusWord RefreshConnectionLogView(const UIConnectionStatus* record, std::uint16_t sessionMode);

  // Interface thread, while the display thread has nothing in hand: applies one
  // record to the list at once, as the display thread would.
  StatusWord UpdateConnectionLogRow(const UIConnectionStatus* record, std::uint16_t sessionMode);
  // Interface thread, while the display thread has nothing in hand: removes every
  // row and key; the next row is row 0.
  StatusWord ClearConnectionLogView();

  // No maximise box, background colour, the title "Connection Log View.".
  void OnInitialUpdate(QMdiSubWindow* frame) override;

  const ConnectionLogModel& Rows() const { return m_cModel; }

 private:
  static void ConnectionLogThreadProc(CFIXConnectionLogView* view);
  void Queue(const UIConnectionStatus& record, std::uint16_t sessionMode);
  // Display thread: adds changes for the interface thread and wakes it once.
  void HandOver(std::vector<ConnectionLogChange>&& changes);
  // Interface thread: takes the changes handed over when none is in hand, then
  // applies one slice of those in hand and posts itself again for the rest; with
  // `all`, every change in hand and handed over, at once.
  void ApplyHandedOver(bool all = false);
  void CleanUp();

  ConnectionLogModel m_cModel;
  ConnectionLogRows m_cRows;  // the display thread's (see UpdateConnectionLogRow)

  Event m_evWake{Event::Mode::AutoReset};
  CCriticalSection m_csQueue;
  std::deque<QueuedConnectionRecord> m_dqRecords GUARDED_BY(m_csQueue);
  std::atomic<bool> m_bStop{false};

  std::mutex m_mxHandOver;
  std::vector<ConnectionLogChange> m_vHandedOver GUARDED_BY(m_mxHandOver);
  bool m_bHandOverPosted GUARDED_BY(m_mxHandOver) = false;
  // Interface thread: the changes taken and not yet applied, from m_nNextInHand on.
  std::vector<ConnectionLogChange> m_vInHand;
  std::size_t m_nNextInHand = 0;
  CInterfaceThreadCall m_cApply{[this] { ApplyHandedOver(); }};

  // Last, so that it starts once everything it uses exists.
  std::thread m_thDisplay;
};
