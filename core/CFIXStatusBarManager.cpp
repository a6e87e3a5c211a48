/*
 * Builds an information bar and a component bar through a windows interface it does not own, then
 * keeps their panes, icons and visibility up to date. CreateNInitializeXchangeStatusBar has to run
 * first, because it sets m_pcMainFrame, which the text and visibility methods test before they
 * touch a bar. Component changes go from SetComponentImage through one setter per component into
 * SetPaneImage, which updates the icon and the connected flag together. GetComponentImage reads
 * that flag back rather than asking the windows. The show, hide and toggle calls meet in ShowBar,
 * which keeps the visible words in step.
 */
#include "core/CFIXStatusBarManager.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "config/ApplicationConstants.h"
#include "core/CFIXModerator.h"
#include "core/PaneTime.h"
#include "foundation/ErrorReport.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kClassName = "CFIXStatusBarManager";
constexpr std::uint8_t kBarGrey = 190;
constexpr int kBarMinimumHeight = 25;

// Entry n is the id of pane n and pairs with entry n of kInfoPaneWidths, so reordering panes means
// changing both tables and the INFO_PANE indexes together.
constexpr std::uint32_t kInfoPaneIds[INFO_PANE_COUNT] = {
    ID_INDICATOR_USERS_CONNECTED,   ID_INDICATOR_IP_ADDRESS,  ID_INDICATOR_PORT,
    ID_INDICATOR_SERVER_IP_ADDRESS, ID_INDICATOR_SERVER_PORT, ID_INDICATOR_DATE_TIME};
constexpr int kInfoPaneWidths[INFO_PANE_COUNT] = {150, 150, 200, 200, 150, 150};

// Panes 1 and 2 (client and OMS) are reserved: no id, no width, nothing set on them.
constexpr std::uint32_t kComponentPaneIds[COMPONENT_PANE_COUNT] = {
    ID_INDICATOR_GATEWAY, 0, 0, ID_INDICATOR_BROADCAST, ID_INDICATOR_NEWS_BROADCAST};
// These are positions in kComponentPaneIds, not component numbers, and they have to move with that
// table. The recovery component, for example, shows its icon on pane 0.
constexpr int kGatewayPane = 0;
constexpr int kClientPane = 1;
constexpr int kOMSPane = 2;
constexpr int kBroadcastPane = 3;
constexpr int kNewsBroadcastPane = 4;

StatusBarIcon IconOf(int state) {
  return state == 1 ? StatusBarIcon::ComponentUp : StatusBarIcon::ComponentDown;
}

}  // namespace

CFIXStatusBarManager::CFIXStatusBarManager(ModeratorWords words) : m_stWords(words) {
  InitializeDataMember();
}

CFIXStatusBarManager::~CFIXStatusBarManager() { CleanUp(); }

StatusWord CFIXStatusBarManager::InitializeDataMember() {
  m_pcMainFrame = nullptr;
  m_ulInfoStatusBarVisible = 0;
  m_ulSpareFlag = 0;
  m_ulComponentStatusBarVisible = 0;
  return STATUS_OK;
}

// Only forgets the pointer. The windows belong to the interface, so nothing is closed or deleted
// here.
StatusWord CFIXStatusBarManager::CleanUp() {
  m_pcMainFrame = nullptr;
  return STATUS_OK;
}

// Null also clears m_pcMainFrame, which is a copy of the same pointer and would otherwise dangle
// once the windows are gone. A non-null pointer reaches m_pcMainFrame only when
// CreateNInitializeXchangeStatusBar runs.
void CFIXStatusBarManager::SetStatusBarWindows(CStatusBarWindows* windows) {
  m_pcWindows = windows;
  if (windows == nullptr) m_pcMainFrame = nullptr;
}

StatusWord CFIXStatusBarManager::HasMainWindow() const {
  return m_pcWindows != nullptr && m_pcWindows->HasMainWindow() ? STATUS_OK : STATUS_FAILED;
}

// Reads the constant on each call instead of keeping a copy, so a changed BCastEnable counts from
// the next icon update.
bool CFIXStatusBarManager::BroadcastEnabled() const {
  return m_stWords.constants != nullptr && m_stWords.constants->BCastEnable != 0;
}

// Both bars are created before either is filled, so a failed creation returns with no pane set and
// neither visible word raised.
StatusWord CFIXStatusBarManager::CreateNInitializeXchangeStatusBar() {
  ErrorReport report(kClassName, "CreateNInitializeXchangeStatusBar");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // From here on a non-null m_pcMainFrame is what lets the other methods work on the bars, and it
  // has to be set before the two Create calls, which refuse null.
  m_pcMainFrame = HasMainWindow() == STATUS_OK ? m_pcWindows : nullptr;
  if (m_pcMainFrame == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "MainFrame null.");
    return STATUS_FAILED;
  }
  if (CreateInfoStatusBar() == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "CreateInfoStatusBar failed.");
    return STATUS_FAILED;
  }
  if (CreateComponentStatusBar() == STATUS_FAILED) {
    report.Report(-10000, SEVERITY_HIGH, "CreateComponentStatusBar failed.");
    return STATUS_FAILED;
  }
  InitializeInfoStatusBar();
  return InitializeComponentStatusBar();
}

StatusWord CFIXStatusBarManager::CreateInfoStatusBar() {
  ErrorReport report(kClassName, "CreateInfoStatusBar");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcMainFrame == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "MainFrame null.");
    return STATUS_FAILED;
  }
  if (!m_pcMainFrame->CreateBar(StatusBarKind::Information)) {
    report.Report(-9950, SEVERITY_HIGH, "Create InfoStatusBar failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::CreateComponentStatusBar() {
  ErrorReport report(kClassName, "CreateComponentStatusBar");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  if (m_pcMainFrame == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "MainFrame null.");
    return STATUS_FAILED;
  }
  if (!m_pcMainFrame->CreateBar(StatusBarKind::Component)) {
    report.Report(-10000, SEVERITY_HIGH, "Create ComponentStatusBar failed.");
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

// A missing main frame counts as nothing to do and gives STATUS_OK, unlike in the Create methods,
// which report it and fail.
StatusWord CFIXStatusBarManager::InitializeInfoStatusBar() {
  if (m_pcMainFrame == nullptr) return STATUS_OK;
  CStatusBarWindows& bars = *m_pcMainFrame;
  constexpr StatusBarKind kBar = StatusBarKind::Information;
  bars.SetIndicators(kBar, kInfoPaneIds, INFO_PANE_COUNT);
  for (int pane = 0; pane < INFO_PANE_COUNT; ++pane) {
    bars.SetPaneInfo(kBar, pane, kInfoPaneIds[pane], kInfoPaneWidths[pane]);
  }
  bars.SetBackgroundColor(kBar, kBarGrey, kBarGrey, kBarGrey);
  bars.SetMinimumHeight(kBar, kBarMinimumHeight);
  bars.SetPaneIcon(kBar, INFO_PANE_DATE_TIME, StatusBarIcon::Clock);
  // Marks the bar as shown without going through ShowBar, so the first ToggleInfoStatusBar after
  // this hides it.
  m_ulInfoStatusBarVisible = 1;
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::InitializeComponentStatusBar() {
  if (m_pcMainFrame == nullptr) return STATUS_OK;
  CStatusBarWindows& bars = *m_pcMainFrame;
  constexpr StatusBarKind kBar = StatusBarKind::Component;
  // All five entries are passed, the two zero ids included, so that the broadcast panes stay at
  // indexes 3 and 4.
  bars.SetIndicators(kBar, kComponentPaneIds, COMPONENT_PANE_COUNT);
  bars.SetPaneInfo(kBar, kGatewayPane, ID_INDICATOR_GATEWAY, 110);
  bars.SetPaneText(kBar, kGatewayPane, "TARVEN Gateway");
  bars.SetBackgroundColor(kBar, kBarGrey, kBarGrey, kBarGrey);
  bars.SetMinimumHeight(kBar, kBarMinimumHeight);
  // With broadcast off, pane 3 gets its indicator id but no width, text or icon here.
  // SetBroadcastImage makes the same test, so it leaves the pane alone too.
  if (BroadcastEnabled()) {
    bars.SetPaneInfo(kBar, kBroadcastPane, ID_INDICATOR_BROADCAST, 100);
    bars.SetPaneText(kBar, kBroadcastPane, "Broadcast");
    bars.SetPaneIcon(kBar, kBroadcastPane, StatusBarIcon::ComponentDown);
  }
  bars.SetPaneInfo(kBar, kNewsBroadcastPane, ID_INDICATOR_NEWS_BROADCAST, 100);
  bars.SetPaneText(kBar, kNewsBroadcastPane, "NewsBroadcast");
  bars.SetPaneIcon(kBar, kNewsBroadcastPane, StatusBarIcon::ComponentDown);
  bars.SetPaneIcon(kBar, kGatewayPane, StatusBarIcon::ComponentDown);
  m_ulComponentStatusBarVisible = 1;
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::SetComponentImage(int* component, int state) {
  ErrorReport report(kClassName, "SetComponentImage");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  // A null component becomes -1, which lies outside components 0 to 4, so it takes the default
  // branch and is reported like any unknown number.
  const int number = component != nullptr ? *component : -1;
  // The switch picks a setter and its failure text as a pair, so the call and the report are
  // written once below. A new component needs both set in its case.
  StatusWord (CFIXStatusBarManager::*setter)(int) = nullptr;
  const char* failure = nullptr;
  switch (number) {
    case COMPONENT_OMS:
      setter = &CFIXStatusBarManager::SetOMSImage;
      failure = "SetOMSImage failed.";
      break;
    case COMPONENT_RECOVERY:
      setter = &CFIXStatusBarManager::SetRecoveryImage;
      failure = "SetRecoveryImage failed.";
      break;
    case COMPONENT_CLIENT:
      setter = &CFIXStatusBarManager::SetClientImage;
      failure = "SetClientImage failed.";
      break;
    case COMPONENT_BROADCAST:
      setter = &CFIXStatusBarManager::SetBroadcastImage;
      failure = "SetBroadcastImage failed.";
      break;
    case COMPONENT_NEWS_BROADCAST:
      setter = &CFIXStatusBarManager::SetNewsBroadcastImage;
      failure = "SetNewsBroadcastImage failed.";
      break;
    default:
      report.Report(-10000, SEVERITY_VERY_HIGH, "default in switch.");
      return STATUS_FAILED;
  }
  const StatusWord result = (this->*setter)(state);
  if (result == STATUS_FAILED) report.Report(-10000, SEVERITY_VERY_HIGH, failure);
  return result;
}

// Answers only for the two broadcast components, because the OMS, recovery and client setters pass
// no flag to SetPaneImage and leave nothing to read back.
StatusWord CFIXStatusBarManager::GetComponentImage(int* component, int* state) {
  ErrorReport report(kClassName, "GetComponentImage");
  if (!ErrorReport::HasFrontEnd()) return STATUS_FAILED;
  const int number = component != nullptr ? *component : -1;
  const std::uint32_t* flag = nullptr;
  switch (number) {
    case COMPONENT_BROADCAST:
      flag = m_stWords.broadcastConnectedFlag;
      break;
    case COMPONENT_NEWS_BROADCAST:
      flag = m_stWords.newsBroadcastConnectedFlag;
      break;
    default:
      report.Report(-10000, SEVERITY_VERY_HIGH, "default in switch.");
      return STATUS_FAILED;
  }
  // A flag pointer left null in ModeratorWords ends here as a plain failure, without a report.
  if (state == nullptr || flag == nullptr) return STATUS_FAILED;
  *state = static_cast<int>(*flag);
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::SetPaneImage(int pane, int state, std::uint32_t* flag,
                                              bool enabled) {
  // Held over both the icon and the flag, so two setters cannot interleave and leave one showing
  // up while the other says down.
  std::lock_guard lock(m_csImage);
  if (HasMainWindow() == STATUS_FAILED) return STATUS_FAILED;
  // Comes after the window test: a disabled component still fails without a main window, but with
  // one it succeeds and leaves icon and flag as they were.
  if (!enabled) return STATUS_OK;
  m_pcWindows->SetPaneIcon(StatusBarKind::Component, pane, IconOf(state));
  // Uses the same test as IconOf so that flag and icon agree: state 1 gives the up icon and 1,
  // while state 2 gives the down icon and 0.
  if (flag != nullptr) *flag = state == 1 ? 1 : 0;
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::SetOMSImage(int state) {
  return SetPaneImage(kOMSPane, state, nullptr);
}

// Recovery has no pane of its own; its state is shown on the gateway pane.
StatusWord CFIXStatusBarManager::SetRecoveryImage(int state) {
  return SetPaneImage(kGatewayPane, state, nullptr);
}

StatusWord CFIXStatusBarManager::SetClientImage(int state) {
  return SetPaneImage(kClientPane, state, nullptr);
}

StatusWord CFIXStatusBarManager::SetBroadcastImage(int state) {
  return SetPaneImage(kBroadcastPane, state, m_stWords.broadcastConnectedFlag,
                      BroadcastEnabled());
}

StatusWord CFIXStatusBarManager::SetNewsBroadcastImage(int state) {
  return SetPaneImage(kNewsBroadcastPane, state, m_stWords.newsBroadcastConnectedFlag);
}

// Returns STATUS_OK even when there is no main frame or LocalNow gives no time; the pane then
// keeps its last text.
StatusWord CFIXStatusBarManager::UpdateTimePane() {
  const std::optional<LocalTime> now = LocalNow();
  if (m_pcMainFrame != nullptr && now) {
    m_pcMainFrame->SetPaneText(StatusBarKind::Information, INFO_PANE_DATE_TIME,
                               MonthDayYearTimeText(*now));
  }
  return STATUS_OK;
}

StatusWord CFIXStatusBarManager::UpdateUsersConnectedPane() {
  if (m_pcMainFrame == nullptr || m_stWords.moderator == nullptr) return STATUS_OK;
  char text[64];
  // The cast makes the argument match %ld. The fixed text is 18 characters and a 64-bit long takes
  // at most 20, so with the terminator 39 of the 64 bytes are enough.
  std::snprintf(text, sizeof text, "Users Connected : %ld",
                static_cast<long>(m_stWords.moderator->GetConnectionCount(1)));
  m_pcMainFrame->SetPaneText(StatusBarKind::Information, INFO_PANE_USERS_CONNECTED, text);
  return STATUS_OK;
}

// Without a main frame this returns before the visible word changes, so that word does not record
// a request that reached no bar.
void CFIXStatusBarManager::ShowBar(StatusBarKind bar, bool show) {
  if (m_pcMainFrame == nullptr) return;
  m_pcMainFrame->ShowBar(bar, show);
  std::uint32_t& visible = bar == StatusBarKind::Component ? m_ulComponentStatusBarVisible
                                                           : m_ulInfoStatusBarVisible;
  visible = show ? 1 : 0;
}

void CFIXStatusBarManager::ShowComponentStatusBar() { ShowBar(StatusBarKind::Component, true); }

void CFIXStatusBarManager::HideComponentStatusBar() { ShowBar(StatusBarKind::Component, false); }

void CFIXStatusBarManager::ShowInfoStatusBar() { ShowBar(StatusBarKind::Information, true); }

void CFIXStatusBarManager::HideInfoStatusBar() { ShowBar(StatusBarKind::Information, false); }

void CFIXStatusBarManager::ToggleComponentStatusBar() {
  // A stored 1 asks for hide and 0 asks for show; ShowBar then stores the new value, so repeated
  // calls alternate.
  ShowBar(StatusBarKind::Component, m_ulComponentStatusBarVisible != 1);
}

void CFIXStatusBarManager::ToggleInfoStatusBar() {
  ShowBar(StatusBarKind::Information, m_ulInfoStatusBarVisible != 1);
}
