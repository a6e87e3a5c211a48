#include "ui/views/CFIXConnectionLogView.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "foundation/CThreadSafeHash.h"
#include "foundation/ErrorReport.h"
#include "platform/CurrentThread.h"

namespace {
constexpr const char* kClassName = "CFIXConnectionLogView";
constexpr const char* kFunctionName = "RefreshConnectionLogView";

QueuedConnectionRecord CopyOf(const void* record, std::uint16_t sessionMode) {
  QueuedConnectionRecord queued;
  std::memcpy(static_cast<void*>(&queued.record), record, sizeof queued.record);
  queued.sessionMode = sessionMode;
  return queued;
}
}  // namespace

CFIXConnectionLogView::CFIXConnectionLogView(bool sessionColumn, QWidget* parent)
    : CDisplayView(parent), m_cModel(sessionColumn), m_thDisplay(&ConnectionLogThreadProc, this) {
  SetDisplayModel(&m_cModel);
}

CFIXConnectionLogView::~CFIXConnectionLogView() {
  // The display thread never waits for this thread, so the join cannot lock up.
  m_bStop.store(true);
  m_evWake.Set();
  if (m_thDisplay.joinable()) m_thDisplay.join();
  CleanUp();
}

StatusWord CFIXConnectionLogView::RefreshConnectionLogView(CThreadSafeHash* dealerMap,
                                                           std::uint16_t sessionMode) {
  ErrorReport report(kClassName, kFunctionName);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (dealerMap == nullptr) {
    report.Report(-9950, SEVERITY_LOW, "Paremeter null");
    return STATUS_FAILED;
  }
  if (dealerMap->GetCount() == 0) {
    report.Report(-10000, SEVERITY_LOW, "No dealer in list");
    return STATUS_FAILED;
  }
  // Copied outside the queue lock, then queued in one take of it.
  std::vector<QueuedConnectionRecord> copies;
  copies.reserve(static_cast<std::size_t>(dealerMap->GetCount()));
  bool complete = true;
  POSITION position = dealerMap->GetStartPosition();
  std::string key;
  void* value = nullptr;
  while (position != nullptr) {
    dealerMap->GetNextAssoc(position, key, value);
    if (value == nullptr) {
      report.Report(-10000, SEVERITY_LOW, "Dealer is NULL");
      complete = false;
      break;
    }
    copies.push_back(CopyOf(value, sessionMode));
  }
  {
    std::lock_guard lock(m_csQueue);
    m_dqRecords.insert(m_dqRecords.end(), copies.begin(), copies.end());
  }
  // Copies queued before a bad entry are shown at the next wake.
  if (!complete) return STATUS_FAILED;
  m_evWake.Set();
  return STATUS_OK;
}

StatusWord CFIXConnectionLogView::RefreshConnectionLogView(const UIConnectionStatus* record,
                                                           std::uint16_t sessionMode) {
  ErrorReport report(kClassName, kFunctionName);
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (record == nullptr) {
    report.Report(-9950, SEVERITY_LOW, "UI ConnectionStatus is null");
    return STATUS_FAILED;
  }
  Queue(*record, sessionMode);
  m_evWake.Set();
  return STATUS_OK;
}

void CFIXConnectionLogView::Queue(const UIConnectionStatus& record, std::uint16_t sessionMode) {
  QueuedConnectionRecord copy = CopyOf(&record, sessionMode);
  std::lock_guard lock(m_csQueue);
  m_dqRecords.push_back(copy);
}

StatusWord CFIXConnectionLogView::UpdateConnectionLogRow(const UIConnectionStatus* record,
                                                         std::uint16_t sessionMode) {
  if (record == nullptr) return STATUS_FAILED;
  // Whatever the display thread handed over comes first, so the rows stay in order.
  ApplyHandedOver(true);
  const ConnectionLogChange change = m_cRows.Apply(CopyOf(record, sessionMode));
  m_cModel.ApplyChanges(std::span(&change, 1));
  viewport()->update();
  scrollToBottom();
  return STATUS_OK;
}

StatusWord CFIXConnectionLogView::ClearConnectionLogView() {
  {
    std::lock_guard lock(m_mxHandOver);
    m_vHandedOver.clear();
  }
  m_vInHand.clear();
  m_nNextInHand = 0;
  m_cRows.Clear();
  m_cModel.Clear();
  return STATUS_OK;
}

void CFIXConnectionLogView::OnInitialUpdate(QMdiSubWindow* frame) {
  CDisplayView::OnInitialUpdate(frame);
  if (frame != nullptr) {
    frame->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    frame->setWindowTitle(QStringLiteral("Connection Log View."));
  }
  ApplyBackgroundColour();
}

void CFIXConnectionLogView::ConnectionLogThreadProc(CFIXConnectionLogView* view) {
  // Formatting rows must not compete with the interface thread; refused is harmless.
  LowerCurrentThreadPriority();
  for (;;) {
    view->m_evWake.Wait();
    // One wake drains the whole queue, in turns of what was queued so far.
    for (;;) {
      if (view->m_bStop.load()) return;
      std::deque<QueuedConnectionRecord> taken;
      {
        std::lock_guard lock(view->m_csQueue);
        taken.swap(view->m_dqRecords);
      }
      if (taken.empty()) break;
      std::vector<ConnectionLogChange> changes;
      changes.reserve(taken.size());
      for (const QueuedConnectionRecord& queued : taken) {
        // Records not yet applied are freed with `taken` or in CleanUp.
        if (view->m_bStop.load()) return;
        changes.push_back(view->m_cRows.Apply(queued));
      }
      view->HandOver(std::move(changes));
    }
  }
}

void CFIXConnectionLogView::HandOver(std::vector<ConnectionLogChange>&& changes) {
  bool wake = false;
  {
    std::lock_guard lock(m_mxHandOver);
    if (m_vHandedOver.empty()) {
      m_vHandedOver = std::move(changes);
    } else {
      m_vHandedOver.insert(m_vHandedOver.end(), changes.begin(), changes.end());
    }
    wake = !m_bHandOverPosted;
    m_bHandOverPosted = true;
  }
  if (wake) m_cApply.Post();
}

void CFIXConnectionLogView::ApplyHandedOver(bool all) {
  // A slice takes well under a millisecond here; the whole map of 100,000 dealers
  // needs some twenty-five turns.
  constexpr std::size_t kChangesInASlice = 4096;
  bool applied = false;
  for (;;) {
    // Changes handed over meanwhile wait until those in hand are applied.
    if (m_nNextInHand == m_vInHand.size()) {
      std::vector<ConnectionLogChange>().swap(m_vInHand);
      m_nNextInHand = 0;
      std::lock_guard lock(m_mxHandOver);
      m_vInHand.swap(m_vHandedOver);
      m_bHandOverPosted = false;
    }
    if (m_vInHand.empty()) break;
    const std::span<const ConnectionLogChange> inHand(m_vInHand);
    const std::size_t count = std::min(kChangesInASlice, inHand.size() - m_nNextInHand);
    m_cModel.ApplyChanges(inHand.subspan(m_nNextInHand, count));
    m_nNextInHand += count;
    applied = true;
    if (!all) {
      // The rest, and whatever is handed over meanwhile, in later turns.
      m_cApply.Post();
      break;
    }
  }
  if (!applied) return;
  viewport()->update();
  scrollToBottom();
}

void CFIXConnectionLogView::CleanUp() {
  {
    std::lock_guard lock(m_csQueue);
    m_dqRecords.clear();
  }
  m_cRows.Clear();
  m_vInHand.clear();
  std::lock_guard lock(m_mxHandOver);
  m_vHandedOver.clear();
}
