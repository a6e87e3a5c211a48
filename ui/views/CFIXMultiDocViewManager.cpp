/*
 * Connects the rest of the program to the status, connection log and sequence number log windows
 * in the MDI area. Status lines are queued under m_csDisplay and added to the bound view in slices
 * on the interface thread. Connection records go straight to the log view, provided the moderator
 * says that window is open or opening. CreateMultiDocViewFramework must come first: it stores the
 * area that the log windows use and binds the status view, which OpenStatusWindow must already
 * have opened.
 */
#include "ui/views/CFIXMultiDocViewManager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <mutex>
#include <span>

#include "core/CFIXModerator.h"
#include "foundation/ErrorReport.h"
#include "platform/Clock.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXSequenceNumberLogView.h"
#include "ui/views/CFIXStatusView.h"

CFIXMultiDocViewManager* m_pcFIXMultiDocViewManager = nullptr;

namespace {
constexpr const char* kClassName = "CFIXMultiDocViewManager";

void LogFailure(const char* functionName, std::int32_t code, std::int32_t severity,
                const char* text) {
  ErrorReport report(kClassName, functionName);
  report.Report(code, severity, text);
}
}  // namespace

CFIXMultiDocViewManager::CFIXMultiDocViewManager() {
  if (InitializeDataMember() == STATUS_FAILED) {
    LogFailure("CFIXMultiDocViewManager", -10000, SEVERITY_LOW, "InitializeDataMember failed.");
  }
}

CFIXMultiDocViewManager::~CFIXMultiDocViewManager() {
  if (CleanUp() == STATUS_FAILED) {
    LogFailure("~CFIXMultiDocViewManager", -10000, SEVERITY_HIGH, "CleanUp failed.");
  }
}

StatusWord CFIXMultiDocViewManager::InitializeDataMember() {
  m_pcDocManager = nullptr;
  return STATUS_OK;
}

StatusWord CFIXMultiDocViewManager::CleanUp() {
  m_pcStatusViewWindow = nullptr;
  // Once the flag is down, DisplayStatusInformation refuses new lines.
  std::lock_guard lock(m_csDisplay);
  m_bStatusViewBound = false;
  return STATUS_OK;
}

void CFIXMultiDocViewManager::SetMainWindow(CPostedMessageSink* mainWindow,
                                            std::function<void()> refreshTitle) {
  // Fills in the context object that each OpenViewWindow call here passes on, instead of replacing
  // it.
  m_pcContext->mainWindow = mainWindow;
  m_pcContext->refreshTitle = std::move(refreshTitle);
}

StatusWord CFIXMultiDocViewManager::OpenStatusWindow(QMdiArea* area) {
  if (area == nullptr) return STATUS_FAILED;
  // Opens the window without binding it: the area is not stored and status lines are still refused
  // until CreateMultiDocViewFramework has run.
  OpenViewWindow(*area, ViewKind::Status, m_pcContext);
  return STATUS_OK;
}

StatusWord CFIXMultiDocViewManager::CreateMultiDocViewFramework(QMdiArea* docManager) {
  const char* const functionName = "CreateMultiDocViewFramework";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (docManager == nullptr) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "DocManager null.");
    return STATUS_FAILED;
  }
  // Kept even when the binding below fails, so the log windows can still be opened in this area.
  m_pcDocManager = docManager;
  if (ExtractViewFromDocManager() == STATUS_FAILED) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "InitializeFIXStatusView failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXMultiDocViewManager::ExtractViewFromDocManager() {
  const char* const functionName = "ExtractViewFromDocManager";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcDocManager.isNull()) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "DocTemplate null.");
    return STATUS_FAILED;
  }
  // Each level logs its own failure. A missing status window therefore leaves three entries: one
  // from FindView, one here and one from CreateMultiDocViewFramework.
  if (InitializeFIXStatusView(ViewKind::Status) == STATUS_FAILED) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "Initializing FIXStatusView failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXMultiDocViewManager::InitializeFIXStatusView(ViewKind kind) {
  const char* const functionName = "InitializeFIXStatusView";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcDocManager.isNull()) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "DocTemplate null.");
    return STATUS_FAILED;
  }
  const FoundView found = FindView(kind, functionName);
  if (found.failure != FoundView::Failure::None) return STATUS_FAILED;
  auto* status = qobject_cast<CFIXStatusView*>(found.view);
  // OpenConnectionLogView also comes through here, to confirm that its window can be found. That
  // view is not a CFIXStatusView, so the call succeeds and the status binding stays as it was.
  if (status == nullptr) return STATUS_OK;
  m_pcStatusViewWindow = status;
  {
    // The flag stands in for the view pointer under the lock: DisplayStatusInformation tests the
    // flag, while AddPendingLines reads the pointer on the interface thread.
    std::lock_guard lock(m_csDisplay);
    m_bStatusViewBound = true;
  }
  // A view that goes takes its binding with it; later lines fail as before binding.
  QObject::connect(status, &QObject::destroyed, &m_cAddLines, [this] {
    std::lock_guard lock(m_csDisplay);
    m_bStatusViewBound = false;
  });
  return STATUS_OK;
}

FoundView CFIXMultiDocViewManager::FindView(ViewKind kind, const char* functionName) {
  // Callers test m_pcDocManager beforehand, as it is dereferenced unchecked. A failure is logged
  // under the caller's function name and also returned.
  const FoundView found = FindFirstView(*m_pcDocManager, kind);
  switch (found.failure) {
    case FoundView::Failure::None:
      break;
    case FoundView::Failure::NoWindow:
      LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "First Doc position.");
      break;
    case FoundView::Failure::NoView:
      LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "Get First view position.");
      break;
  }
  return found;
}

StatusWord CFIXMultiDocViewManager::DisplayStatusInformation(const std::string& text,
                                                             std::uint32_t time) {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  bool wake = false;
  {
    std::lock_guard lock(m_csDisplay);
    if (!m_bStatusViewBound) {
      LogFailure("DisplayStatusInformation", -9950, SEVERITY_HIGH, "DisplayView null.");
      return STATUS_FAILED;
    }
    // A time of 0 means now, taken when the line is queued and not when it is shown.
    m_vPendingLines.push_back({text, time != 0 ? time : static_cast<std::uint32_t>(NowSeconds())});
    // Three calls made before the interface thread runs post one wake between them, and that wake
    // takes all three lines. STATUS_OK means queued, not yet displayed.
    wake = !m_bLinesPosted;
    m_bLinesPosted = true;
  }
  // One wake at a time: the interface thread takes every line pending when it runs.
  if (wake) m_cAddLines.Post();
  return STATUS_OK;
}

void CFIXMultiDocViewManager::AddPendingLines() {
  // Lines that came meanwhile wait until those in hand are added, so the order holds.
  if (m_nNextInHand == m_vInHand.size()) {
    // Swapping with a temporary gives back the memory of a large batch, which clear() would keep.
    // It also leaves m_vInHand empty, so the swap below empties the pending list.
    std::vector<StatusLine>().swap(m_vInHand);
    m_nNextInHand = 0;
    std::lock_guard lock(m_csDisplay);
    m_vInHand.swap(m_vPendingLines);
    // Lowered under the same lock that takes the lines. A line queued after this posts its own
    // wake, so none is left waiting without one.
    m_bLinesPosted = false;
  }
  // The one way out that posts nothing, and so the end of a chain of turns.
  if (m_vInHand.empty()) return;
  CFIXStatusView* view = m_pcStatusViewWindow.data();
  if (view == nullptr) {
    // With the view gone, every line in hand is logged as a failure and counted as done. The post
    // that follows is needed because m_bLinesPosted is still up, so lines queued meanwhile have
    // sent no wake.
    for (; m_nNextInHand < m_vInHand.size(); ++m_nNextInHand) {
      LogFailure("DisplayStatusInformation", -10000, SEVERITY_HIGH, "DisplayInfo failed.");
    }
    m_cAddLines.Post();
    return;
  }
  // A slice takes about a millisecond here, so the event loop turns often enough on
  // any machine, and a million lines need some sixty turns.
  constexpr std::size_t kLinesInASlice = 16384;
  // At least one line is left at this point, so count is never 0. A batch of 40,000 lines goes in
  // as 16384, 16384 and 7232, and a fourth turn then looks for new ones. The lock is not held
  // while the view adds them, so callers queueing lines do not wait for it.
  const std::size_t count = std::min(kLinesInASlice, m_vInHand.size() - m_nNextInHand);
  view->AddStatusLines(std::span<const StatusLine>(m_vInHand).subspan(m_nNextInHand, count));
  m_nNextInHand += count;
  // Once more after the last slice too: lines that came meanwhile posted no wake of
  // their own while one was still due.
  m_cAddLines.Post();
}

StatusWord CFIXMultiDocViewManager::OpenConnectionLogView() {
  const char* const functionName = "OpenConnectionLogView";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcDocManager.isNull()) {
    LogFailure(functionName, -9950, SEVERITY_LOW, "DocManager null.");
    return STATUS_FAILED;
  }
  // The session mode is read once, at opening: a later change of mode does not alter what was
  // passed here.
  OpenViewWindow(*m_pcDocManager, ViewKind::ConnectionLog, m_pcContext, LiveSessionMode() == 1);
  if (InitializeFIXStatusView(ViewKind::ConnectionLog) == STATUS_FAILED) {
    LogFailure(functionName, -10000, SEVERITY_VERY_HIGH, "InitializeFIXView failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

CFIXConnectionLogView* CFIXMultiDocViewManager::GetConnectionLogView() {
  const char* const functionName = "GetConnectionLogView";
  if (!ErrorReport::HasFrontEnd()) return nullptr;
  if (m_pcDocManager.isNull()) {
    LogFailure(functionName, -9950, SEVERITY_LOW, "DocManager null.");
    return nullptr;
  }
  // Looks for the window but does not open one, unlike GetSequenceNumberLogView; with none open
  // the result is null.
  const FoundView found = FindView(ViewKind::ConnectionLog, functionName);
  auto* view = qobject_cast<CFIXConnectionLogView*>(found.view);
  // Every refresh brings the connection log to the front.
  if (view != nullptr) m_pcDocManager->setActiveSubWindow(found.frame);
  return view;
}

bool CFIXMultiDocViewManager::ConnectionLogIsShown() {
  // Loaded once into a local, so the pointer tested is the pointer used even if the global changes
  // in between.
  const CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) return false;
  const std::uint32_t state = moderator->GetConnectionLogViewState();
  return state == WINDOW_STATE_OPEN || state == WINDOW_STATE_OPENING;
}

std::uint16_t CFIXMultiDocViewManager::LiveSessionMode() {
  const CFIXModerator* moderator = m_pcFIXModerator.load();
  // Without a moderator the mode counts as 0, so a connection log opened then has no session
  // column.
  return moderator != nullptr ? moderator->GetEngineInfoFlag() : 0;
}

StatusWord CFIXMultiDocViewManager::RefreshConnectionLogView(CThreadSafeHash* dealerMap) {
  // Takes the mode in force at this call. Use the overload with a mode for records that belong to
  // a different one.
  return RefreshConnectionLogView(dealerMap, LiveSessionMode());
}

StatusWord CFIXMultiDocViewManager::RefreshConnectionLogView(const UIConnectionStatus* record) {
  return RefreshConnectionLogView(record, LiveSessionMode());
}

// Shared by both kinds of refresh; the argument is passed only for its null test, and feed does
// the work. The order of the tests matters to callers: a null argument fails even while the log is
// closed, whereas a valid one is then dropped and reported as STATUS_OK.
template <class Feed>
StatusWord CFIXMultiDocViewManager::FeedConnectionLogView(const void* argument,
                                                         const char* nullText, Feed feed) {
  const char* const functionName = "RefreshConnectionLogView";
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (argument == nullptr) {
    LogFailure(functionName, -9950, SEVERITY_LOW, nullText);
    return STATUS_FAILED;
  }
  if (!ConnectionLogIsShown()) return STATUS_OK;
  CFIXConnectionLogView* view = GetConnectionLogView();
  if (view == nullptr) {
    LogFailure(functionName, -10000, SEVERITY_LOW, "GetConnectionLogView failed.");
    return STATUS_FAILED;
  }
  // The view logs its own failures; they are not the caller's.
  feed(*view);
  return STATUS_OK;
}

StatusWord CFIXMultiDocViewManager::RefreshConnectionLogView(CThreadSafeHash* dealerMap,
                                                             std::uint16_t sessionMode) {
  // The lambda refers to this call's own arguments, which holds because feed runs before
  // FeedConnectionLogView returns and is not stored.
  return FeedConnectionLogView(dealerMap, "DealerwiseConnectionStatus null.",
                               [&](CFIXConnectionLogView& view) {
                                 view.RefreshConnectionLogView(dealerMap, sessionMode);
                               });
}

StatusWord CFIXMultiDocViewManager::RefreshConnectionLogView(const UIConnectionStatus* record,
                                                             std::uint16_t sessionMode) {
  return FeedConnectionLogView(record, "UIConnectionStatus null.",
                               [&](CFIXConnectionLogView& view) {
                                 view.RefreshConnectionLogView(record, sessionMode);
                               });
}

StatusWord CFIXMultiDocViewManager::OpenSequenceNumberLogView() {
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcDocManager.isNull()) {
    LogFailure("OpenSequenceNumberLogView", -9950, SEVERITY_LOW, "DocManager null.");
    return STATUS_FAILED;
  }
  OpenViewWindow(*m_pcDocManager, ViewKind::SequenceNumberLog, m_pcContext);
  // Reports success without looking for the view, unlike OpenConnectionLogView.
  return STATUS_OK;
}

CFIXSequenceNumberLogView* CFIXMultiDocViewManager::GetSequenceNumberLogView() {
  const char* const functionName = "GetSequenceNumberLogView";
  if (!ErrorReport::HasFrontEnd()) return nullptr;
  if (m_pcDocManager.isNull()) {
    LogFailure(functionName, -9950, SEVERITY_LOW, "DocManager null.");
    return nullptr;
  }
  // Opened before the search, so callers need not have called OpenSequenceNumberLogView.
  OpenViewWindow(*m_pcDocManager, ViewKind::SequenceNumberLog, m_pcContext);
  const FoundView found = FindView(ViewKind::SequenceNumberLog, functionName);
  if (found.frame != nullptr) m_pcDocManager->setActiveSubWindow(found.frame);
  // Null when no view was found, since qobject_cast passes null through, or when the view is of
  // another class.
  return qobject_cast<CFIXSequenceNumberLogView*>(found.view);
}
