// CFIXMultiDocViewManager: the one way the rest of the program reaches the child
// windows. It binds the status view, queues status lines from any thread and adds
// them on the interface thread in the order of the calls, opens the connection-log
// and sequence-number windows and feeds the connection-log view.
//
// Threads: DisplayStatusInformation may be called on any thread; it only queues the
// line under the display lock and wakes the interface thread, which takes every
// pending line at once and adds them in slices, one per turn of its event loop.
// Everything else runs on the interface thread. The moderator is read through
// m_pcFIXModerator; without one, no log window counts as open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "core/CStatusLineHub.h"
#include "core/OperatorInterface.h"
#include "foundation/StatusWord.h"
#include "platform/CriticalSection.h"
#include "ui/CInterfaceThreadCall.h"
#include "ui/models/StatusLineModel.h"
#include "ui/views/CViewContext.h"
#include "ui/views/ViewWindows.h"

class CFIXConnectionLogView;
class CFIXSequenceNumberLogView;
class CFIXStatusView;
class QMdiArea;

class CFIXMultiDocViewManager : public CStatusViewSink, public CConnectionLogViewRefresher {
 public:
  // Made on the interface thread, which then serves the status lines.
  CFIXMultiDocViewManager();
  virtual ~CFIXMultiDocViewManager();
  CFIXMultiDocViewManager(const CFIXMultiDocViewManager&) = delete;
  CFIXMultiDocViewManager& operator=(const CFIXMultiDocViewManager&) = delete;

  // Once the main window exists: where the frames post their closing messages and
  // how they refresh the application title (both outlive every frame).
  void SetMainWindow(CPostedMessageSink* mainWindow, std::function<void()> refreshTitle);

  // The new-document command of the status kind: opens the status window in `area`
  // (start-up, before the binding). STATUS_FAILED for a null area.
  StatusWord OpenStatusWindow(QMdiArea* area);

  // Keeps the area and binds the status view found in it.
  StatusWord CreateMultiDocViewFramework(QMdiArea* docManager);
  StatusWord ExtractViewFromDocManager();
  // Walks the windows of `kind`; a status view found becomes the bound status view.
  StatusWord InitializeFIXStatusView(ViewKind kind);

  // Any thread: queues the line, time 0 stamped now. STATUS_FAILED before binding.
  StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t time) override;

  StatusWord OpenConnectionLogView();
  // The first connection-log view, its window brought to the front; null on failure.
  CFIXConnectionLogView* GetConnectionLogView();
  // The feeds, while the connection-log view is open or opening; the forms without a
  // session mode key the records in the mode in force now.
  StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap) override;
  StatusWord RefreshConnectionLogView(const UIConnectionStatus* record) override;
  StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap,
                                      std::uint16_t sessionMode) override;
  StatusWord RefreshConnectionLogView(const UIConnectionStatus* record,
                                      std::uint16_t sessionMode) override;

  // Opens a new sequence-number window.
  StatusWord OpenSequenceNumberLogView();
  // Opens a new sequence-number window and gives the first such view, in front.
  CFIXSequenceNumberLogView* GetSequenceNumberLogView();

  StatusWord InitializeDataMember();
  StatusWord CleanUp();

 private:
  // Interface thread: takes every pending line when none is in hand, then adds one
  // slice of those in hand to the status view and posts itself again for the rest.
  void AddPendingLines();
  // The finding rule with its failure lines; null view without failure when none.
  FoundView FindView(ViewKind kind, const char* functionName);
  // Both feeds' steps: the null argument's line, open or opening only, the view found
  // (or its line), then `feed` with the view; the view's own result is not passed on.
  template <class Feed>
  StatusWord FeedConnectionLogView(const void* argument, const char* nullText, Feed feed);
  // Keys a feed: open or opening only.
  static bool ConnectionLogIsShown();
  static std::uint16_t LiveSessionMode();

  QPointer<QMdiArea> m_pcDocManager;
  QPointer<CFIXStatusView> m_pcStatusViewWindow;  // interface thread
  ViewContextPointer m_pcContext = std::make_shared<CViewContext>();

  CCriticalSection m_csDisplay;
  // Set when bound, cleared when the view goes; tells other threads there is a view.
  bool m_bStatusViewBound GUARDED_BY(m_csDisplay) = false;
  std::vector<StatusLine> m_vPendingLines GUARDED_BY(m_csDisplay);
  bool m_bLinesPosted GUARDED_BY(m_csDisplay) = false;
  // Interface thread: the lines taken and not yet added, from m_nNextInHand on.
  std::vector<StatusLine> m_vInHand;
  std::size_t m_nNextInHand = 0;
  CInterfaceThreadCall m_cAddLines{[this] { AddPendingLines(); }};
};

// The one view manager, null before the application creates it and after it is deleted.
extern CFIXMultiDocViewManager* m_pcFIXMultiDocViewManager;
