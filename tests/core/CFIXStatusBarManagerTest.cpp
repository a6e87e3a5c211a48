// The status bar model against a recording stand-in for the interface's bars: the
// bars' creation and its failures, the component icons and connected flags, the
// refused component numbers, the show/hide operations, and the moderator's
// pass-throughs with its own words.
#include "core/CFIXStatusBarManager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "config/ApplicationConstants.h"
#include "core/CFIXModerator.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestSite.h"

namespace {

// These short words become part of the recorded text, so the expected strings in the tests depend
// on them. A kind other than Information reads as "component".
const char* BarName(StatusBarKind bar) {
  return bar == StatusBarKind::Information ? "info" : "component";
}

// The switch has no default, so a compiler that checks enum switches can point out an icon added
// later. Until it has a case, such an icon is recorded as "?" and fails the comparison instead of
// passing for a known one.
const char* IconName(StatusBarIcon icon) {
  switch (icon) {
    case StatusBarIcon::ComponentUp: return "up";
    case StatusBarIcon::ComponentDown: return "down";
    case StatusBarIcon::Clock: return "clock";
  }
  return "?";
}

// Records every call as one line of text.
class RecordingStatusBarWindows : public CStatusBarWindows {
 public:
  bool mainWindow = true;
  bool createInformation = true;
  bool createComponent = true;
  // One list serves both bars, which keeps the order of calls across them comparable. Tests clear
  // it after the creation so that only the calls under test remain.
  std::vector<std::string> calls;

  // This query leaves no line in the list. A manager that stops at a missing main window therefore
  // shows an empty list, not a trace of having asked.
  bool HasMainWindow() const override { return mainWindow; }
  // The line is recorded before the result is chosen, so a refused bar still leaves its "create"
  // line. That is how the failure cases show how far the sequence came.
  bool CreateBar(StatusBarKind bar) override {
    calls.push_back(std::string("create ") + BarName(bar));
    return bar == StatusBarKind::Information ? createInformation : createComponent;
  }
  // The ids are turned into text during the call, so the array need not outlive it. Exactly count
  // entries are read, zeros included: the component bar gives "indicators component 32808 0 0
  // 32811 32815".
  void SetIndicators(StatusBarKind bar, const std::uint32_t* ids, int count) override {
    std::string line = std::string("indicators ") + BarName(bar);
    for (int i = 0; i < count; ++i) line += " " + std::to_string(ids[i]);
    calls.push_back(line);
  }
  // The order is bar, pane, id, width: "info info 2 32806 200" is pane 2 of the information bar
  // with id 32806, 200 wide. The first "info" names the call, the second the bar.
  void SetPaneInfo(StatusBarKind bar, int pane, std::uint32_t id, int width) override {
    calls.push_back(std::string("info ") + BarName(bar) + " " + std::to_string(pane) + " " +
                    std::to_string(id) + " " + std::to_string(width));
  }
  void SetPaneText(StatusBarKind bar, int pane, const std::string& text) override {
    calls.push_back(std::string("text ") + BarName(bar) + " " + std::to_string(pane) + " " + text);
  }
  void SetPaneIcon(StatusBarKind bar, int pane, StatusBarIcon icon) override {
    calls.push_back(std::string("icon ") + BarName(bar) + " " + std::to_string(pane) + " " +
                    IconName(icon));
  }
  // std::to_string takes the 8-bit parts as integers, so 190 is recorded as "190". Streaming a
  // std::uint8_t would write a character instead.
  void SetBackgroundColor(StatusBarKind bar, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) override {
    calls.push_back(std::string("colour ") + BarName(bar) + " " + std::to_string(red) + "," +
                    std::to_string(green) + "," + std::to_string(blue));
  }
  void SetMinimumHeight(StatusBarKind bar, int pixels) override {
    calls.push_back(std::string("height ") + BarName(bar) + " " + std::to_string(pixels));
  }
  void ShowBar(StatusBarKind bar, bool show) override {
    calls.push_back(std::string(show ? "show " : "hide ") + BarName(bar));
  }
};

// A manager over its own words, as the moderator would hand them.
struct BarsFixture {
  // The manager member is built before this body runs, so it receives the address of constants
  // while their content is still unset. The words must therefore be filled here, before a test
  // calls the manager. The switch is set after the memset, which would otherwise wipe it.
  explicit BarsFixture(std::int16_t broadcastEnable) {
    std::memset(static_cast<void*>(&constants), 0, sizeof constants);
    constants.BCastEnable = broadcastEnable;
    manager.SetStatusBarWindows(&windows);
  }
  ApplicationConstants constants;
  // The manager gets the addresses of these two words, so a test sees a change to a connected flag
  // here directly, without going through the getter.
  std::uint32_t broadcastFlag = 0;
  std::uint32_t newsFlag = 0;
  RecordingStatusBarWindows windows;
  // Declared last on purpose of order: constants, flags and windows, to which the manager is given
  // pointers, are built before it and destroyed after it. Moving it up would break that.
  CFIXStatusBarManager manager{{nullptr, &constants, &broadcastFlag, &newsFlag}};
};

// The fields of an error-log line: time, code text, system error, class, function,
// severity, message.
std::vector<std::string> Fields(const std::string& line) {
  // The separator is three characters long, hence end + 3. For "a | b" it is found at 1, which
  // gives "a", and the search goes on at 4, where none is left, so "b" is added after the loop. A
  // line without a separator comes back as one field.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = line.find(" | ", start)) != std::string::npos; start = end + 3) {
    fields.push_back(line.substr(start, end - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// "function | severity | message" of each line of the given class, with the code text.
std::vector<std::string> Logged(LogSite& site, const std::string& className) {
  std::vector<std::string> logged;
  for (const std::string& line : site.LogLines()) {
    const auto fields = Fields(line);
    // The count is checked before index 3 is read, because the log also takes shorter lines: a
    // status line such as "09 : 05 : 03 | lost" has two fields. A message that itself contained "
    // | " would give more than seven and be skipped too.
    if (fields.size() != 7 || fields[3] != className) continue;
    // The code text comes first, then function, severity and message. The time and the system
    // error are left out, so the expected lines need not know them.
    logged.push_back(fields[1] + " | " + fields[4] + " | " + fields[5] + " | " + fields[6]);
  }
  return logged;
}

// The expected list is put together from three parts, because the broadcast switch adds calls in
// the middle of the sequence and not at its end.
TEST(CFIXStatusBarManager, CreationFillsBothBarsInOrder) {
  LogSite site;
  // Panes 1 and 2 of the component bar get id 0 and no info or text call here, though the client
  // and OMS icons later go to them. Id 32811 of the broadcast pane is listed even with the switch
  // off; only the pane's own info, text and icon calls depend on the switch.
  const std::vector<std::string> start = {
      "create info",
      "create component",
      "indicators info 32804 32805 32806 32807 32812 32813",
      "info info 0 32804 150",
      "info info 1 32805 150",
      "info info 2 32806 200",
      "info info 3 32807 200",
      "info info 4 32812 150",
      "info info 5 32813 150",
      "colour info 190,190,190",
      "height info 25",
      "icon info 5 clock",
      "indicators component 32808 0 0 32811 32815",
      "info component 0 32808 110",
      "text component 0 TARVEN Gateway",
      "colour component 190,190,190",
      "height component 25"};
  const std::vector<std::string> broadcastPane = {"info component 3 32811 100",
                                                  "text component 3 Broadcast",
                                                  "icon component 3 down"};
  // Pane 0 gets its icon only at the very end, after the news pane, although its text was set much
  // earlier. The comparison is exact, so moving that call in the manager fails the test.
  const std::vector<std::string> rest = {"info component 4 32815 100",
                                         "text component 4 NewsBroadcast",
                                         "icon component 4 down", "icon component 0 down"};
  for (std::int16_t broadcastEnable : {0, 1}) {
    SCOPED_TRACE(broadcastEnable);
    BarsFixture bars(broadcastEnable);
    EXPECT_EQ(bars.manager.IsInfoStatusBarVisible(), 0u);
    EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 0u);
    EXPECT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);

    std::vector<std::string> expected = start;
    if (broadcastEnable != 0) {
      expected.insert(expected.end(), broadcastPane.begin(), broadcastPane.end());
    }
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(bars.windows.calls, expected);
    EXPECT_EQ(bars.manager.IsInfoStatusBarVisible(), 1u);
    EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 1u);
    EXPECT_EQ(bars.manager.GetSpareFlag(), 0u);
  }
  // Both passes share one log site, so this single check covers the creation with the switch off
  // and on.
  EXPECT_TRUE(Logged(site, "CFIXStatusBarManager").empty());
}

// Each row breaks one step and lists the log lines and window calls that come before the sequence
// ends. The step that fails logs first, then CreateNInitializeXchangeStatusBar adds its own line,
// except where it finds no main window itself and logs once.
TEST(CFIXStatusBarManager, CreationFailuresAreLoggedAndEndTheSequence) {
  struct Case {
    const char* name;
    bool windows, mainWindow, information, component;
    std::vector<std::string> logged;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"no windows", false, true, true, true,
       {"Error occured. | CreateNInitializeXchangeStatusBar | High Severity | MainFrame null."},
       {}},
      {"no main window", true, false, true, true,
       {"Error occured. | CreateNInitializeXchangeStatusBar | High Severity | MainFrame null."},
       {}},
      {"information bar refused", true, true, false, true,
       {"Error occured. | CreateInfoStatusBar | High Severity | Create InfoStatusBar failed.",
        "Error code pending. | CreateNInitializeXchangeStatusBar | High Severity | "
        "CreateInfoStatusBar failed."},
       {"create info"}},
      {"component bar refused", true, true, true, false,
       {"Error code pending. | CreateComponentStatusBar | High Severity | "
        "Create ComponentStatusBar failed.",
        "Error code pending. | CreateNInitializeXchangeStatusBar | High Severity | "
        "CreateComponentStatusBar failed."},
       {"create info", "create component"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogSite site;
    BarsFixture bars(1);
    bars.windows.mainWindow = c.mainWindow;
    bars.windows.createInformation = c.information;
    bars.windows.createComponent = c.component;
    // The fixture has already handed over its windows, so this case takes them away again. A null
    // pointer and a missing main window must give the same single line and no call.
    if (!c.windows) bars.manager.SetStatusBarWindows(nullptr);
    EXPECT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_FAILED);
    EXPECT_EQ(bars.windows.calls, c.calls);
    // Both flags stay 0 even when only the component bar was refused and the information bar had
    // been created. A bar counts as visible only once the whole creation has succeeded.
    EXPECT_EQ(bars.manager.IsInfoStatusBarVisible(), 0u);
    EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 0u);
    EXPECT_EQ(Logged(site, "CFIXStatusBarManager"), c.logged);
  }
}

// Component x state -> the icon on its pane and the connected flags, with the
// broadcast switch off and on. Flags start at 0; "none" is no change at all.
TEST(CFIXStatusBarManager, ComponentStatesSetTheirIconsAndFlags) {
  struct Case {
    std::int16_t broadcastEnable;
    int component;
    int state;
    const char* icon;  // the one call recorded, or "" for none
    std::uint32_t broadcastFlag;
    std::uint32_t newsFlag;
  };
  // Only state 1 means up; 0 and 2 both show the down icon and leave the flag at 0. The component
  // number is not the pane number: OMS goes to pane 2, recovery to 0, client to 1, broadcast to 3
  // and news to 4. With the switch off, a broadcast state is accepted with STATUS_OK but changes
  // nothing, while the news pane does not depend on the switch.
  const std::vector<Case> cases = {
      {0, COMPONENT_OMS, 1, "icon component 2 up", 0, 0},
      {0, COMPONENT_OMS, 0, "icon component 2 down", 0, 0},
      {0, COMPONENT_RECOVERY, 1, "icon component 0 up", 0, 0},
      {0, COMPONENT_RECOVERY, 0, "icon component 0 down", 0, 0},
      {0, COMPONENT_RECOVERY, 2, "icon component 0 down", 0, 0},
      {0, COMPONENT_CLIENT, 1, "icon component 1 up", 0, 0},
      {0, COMPONENT_CLIENT, 2, "icon component 1 down", 0, 0},
      {0, COMPONENT_BROADCAST, 1, "", 0, 0},
      {0, COMPONENT_BROADCAST, 0, "", 0, 0},
      {0, COMPONENT_NEWS_BROADCAST, 1, "icon component 4 up", 0, 1},
      {0, COMPONENT_NEWS_BROADCAST, 2, "icon component 4 down", 0, 0},
      {0, COMPONENT_NEWS_BROADCAST, 0, "icon component 4 down", 0, 0},
      {1, COMPONENT_OMS, 1, "icon component 2 up", 0, 0},
      {1, COMPONENT_RECOVERY, 1, "icon component 0 up", 0, 0},
      {1, COMPONENT_RECOVERY, 0, "icon component 0 down", 0, 0},
      {1, COMPONENT_CLIENT, 0, "icon component 1 down", 0, 0},
      {1, COMPONENT_BROADCAST, 1, "icon component 3 up", 1, 0},
      {1, COMPONENT_BROADCAST, 2, "icon component 3 down", 0, 0},
      {1, COMPONENT_BROADCAST, 0, "icon component 3 down", 0, 0},
      {1, COMPONENT_NEWS_BROADCAST, 1, "icon component 4 up", 0, 1},
      {1, COMPONENT_NEWS_BROADCAST, 2, "icon component 4 down", 0, 0},
  };
  LogSite site;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.broadcastEnable) + " " + std::to_string(c.component) + " " +
                 std::to_string(c.state));
    BarsFixture bars(c.broadcastEnable);
    ASSERT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
    // Creation sets down icons itself, so its calls must go first, or the one call of the row
    // could not be told apart.
    bars.windows.calls.clear();
    int component = c.component;
    EXPECT_EQ(bars.manager.SetComponentImage(&component, c.state), STATUS_OK);
    const std::vector<std::string> none;
    EXPECT_EQ(bars.windows.calls, *c.icon ? std::vector<std::string>{c.icon} : none);
    EXPECT_EQ(bars.broadcastFlag, c.broadcastFlag);
    EXPECT_EQ(bars.newsFlag, c.newsFlag);

    int broadcast = COMPONENT_BROADCAST;
    int news = COMPONENT_NEWS_BROADCAST;
    // The flags never hold -7 in these rows, so a getter that returned STATUS_OK without writing
    // its result would be noticed.
    int broadcastState = -7;
    int newsState = -7;
    EXPECT_EQ(bars.manager.GetComponentImage(&broadcast, &broadcastState), STATUS_OK);
    EXPECT_EQ(bars.manager.GetComponentImage(&news, &newsState), STATUS_OK);
    // The getter reports the flag word itself as the state. For the row with the switch off and
    // broadcast state 1 it answers 0, since the flag was never raised.
    EXPECT_EQ(broadcastState, static_cast<int>(c.broadcastFlag));
    EXPECT_EQ(newsState, static_cast<int>(c.newsFlag));
  }
  EXPECT_TRUE(Logged(site, "CFIXStatusBarManager").empty());
}

TEST(CFIXStatusBarManager, NumbersOutsideTheTableAreRefusedBySetterAndGetter) {
  LogSite site;
  BarsFixture bars(1);
  ASSERT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  bars.windows.calls.clear();
  int five = 5;
  // The value 42 is neither state the getter reports, so finding it again after each refusal
  // proves that a refused call leaves the caller's variable alone.
  int state = 42;
  EXPECT_EQ(bars.manager.SetComponentImage(&five, 1), STATUS_FAILED);
  EXPECT_EQ(bars.manager.GetComponentImage(&five, &state), STATUS_FAILED);
  EXPECT_EQ(state, 42);
  // The getter answers for the broadcast links only.
  int recovery = COMPONENT_RECOVERY;
  // The setter accepts recovery, but the getter refuses it with the same log line as an unknown
  // number. This is why GetComponentImage appears twice in the expected log and SetComponentImage
  // once.
  EXPECT_EQ(bars.manager.GetComponentImage(&recovery, &state), STATUS_FAILED);
  EXPECT_EQ(state, 42);
  EXPECT_TRUE(bars.windows.calls.empty());
  const std::string refused = " | Very High Severity | default in switch.";
  EXPECT_EQ(Logged(site, "CFIXStatusBarManager"),
            (std::vector<std::string>{"Error code pending. | SetComponentImage" + refused,
                                      "Error code pending. | GetComponentImage" + refused,
                                      "Error code pending. | GetComponentImage" + refused}));
}

TEST(CFIXStatusBarManager, WithoutAMainWindowEverySetterFailsAndChangesNothing) {
  LogSite site;
  BarsFixture bars(1);
  ASSERT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  bars.windows.calls.clear();
  // The window is taken away only after a successful creation, so the failures below come from the
  // setters' own check and not from missing bars.
  bars.windows.mainWindow = false;
  // The loop relies on the component numbers being consecutive, and on the setter leaving its
  // argument unchanged, since it gets the address of the counter. The order of the expected
  // messages follows from it: OMS, recovery, client, broadcast, news.
  for (int component = COMPONENT_OMS; component <= COMPONENT_NEWS_BROADCAST; ++component) {
    EXPECT_EQ(bars.manager.SetComponentImage(&component, 1), STATUS_FAILED);
  }
  EXPECT_TRUE(bars.windows.calls.empty());
  EXPECT_EQ(bars.broadcastFlag, 0u);
  EXPECT_EQ(bars.newsFlag, 0u);
  EXPECT_EQ(bars.manager.HasMainWindow(), STATUS_FAILED);
  // This compares the messages of the whole log, not of one class. Five lines for five setters
  // also show that HasMainWindow reports its failure without logging.
  EXPECT_EQ(Messages(site.LogLines()),
            (std::vector<std::string>{"SetOMSImage failed.", "SetRecoveryImage failed.",
                                      "SetClientImage failed.", "SetBroadcastImage failed.",
                                      "SetNewsBroadcastImage failed."}));
}

TEST(CFIXStatusBarManager, ShowHideAndToggleFollowTheVisibleFlags) {
  LogSite site;
  BarsFixture bars(0);
  // Before the bars exist there is nothing to show.
  bars.manager.ToggleInfoStatusBar();
  // Showing a bar that was not created must leave its flag at 0 as well. Otherwise a later toggle
  // would try to hide a bar that does not exist.
  bars.manager.ShowComponentStatusBar();
  EXPECT_TRUE(bars.windows.calls.empty());
  EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 0u);

  ASSERT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  bars.windows.calls.clear();
  // A toggle goes by the flag: creation left it at 1, so the first call hides the bar and the
  // second shows it again.
  bars.manager.ToggleComponentStatusBar();
  EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 0u);
  bars.manager.ToggleComponentStatusBar();
  EXPECT_EQ(bars.manager.IsComponentStatusBarVisible(), 1u);
  bars.manager.HideInfoStatusBar();
  EXPECT_EQ(bars.manager.IsInfoStatusBarVisible(), 0u);
  bars.manager.ToggleInfoStatusBar();
  EXPECT_EQ(bars.manager.IsInfoStatusBarVisible(), 1u);
  bars.manager.HideComponentStatusBar();
  // The information bar is already visible here, after the toggle above, yet a further "show info"
  // is expected. Show passes the call on without comparing the flag first.
  bars.manager.ShowInfoStatusBar();
  EXPECT_EQ(bars.windows.calls,
            (std::vector<std::string>{"hide component", "show component", "hide info",
                                      "show info", "hide component", "show info"}));
}

// The moderator's own manager, reached through its pass-throughs: its words start
// at 0, its users pane counts the bookkeeping's dealers.
TEST(CFIXStatusBarManager, TheModeratorPassesThroughToItsManager) {
  LogSite site;
  FixedClock clock(2026, 12, 17, 13, 47, 36);
  // Declared outside the block so that it outlives the moderator, whose manager keeps a pointer to
  // it.
  RecordingStatusBarWindows windows;
  {
    // Without StartupConfig.xml the readers are missing, the managers are not.
    CFIXModerator moderator;
    ASSERT_NE(moderator.GetStatusBarManager(), nullptr);
    // This refusal produces the two lines expected at the end: the manager logs the missing frame
    // first, then the moderator logs that the creation failed.
    EXPECT_EQ(moderator.CreateStatusBarFramework(), STATUS_FAILED);  // no windows yet

    moderator.GetStatusBarManager()->SetStatusBarWindows(&windows);
    ASSERT_EQ(moderator.CreateStatusBarFramework(), STATUS_OK);
    windows.calls.clear();
    EXPECT_EQ(moderator.RefreshUsersConnected(), STATUS_OK);
    EXPECT_EQ(moderator.RefreshTime(), STATUS_OK);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"text info 0 Users Connected : 0",
                                                       "text info 5 Dec-17-2026 13:47:36"}));

    int news = COMPONENT_NEWS_BROADCAST;
    int broadcast = COMPONENT_BROADCAST;
    int state = -1;
    EXPECT_EQ(moderator.GetComponentImage(&news, &state), STATUS_OK);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(moderator.SetComponentImage(&news, 1), STATUS_OK);
    EXPECT_EQ(moderator.GetComponentImage(&news, &state), STATUS_OK);
    EXPECT_EQ(state, 1);
    // Its configuration never enables the broadcast pane.
    EXPECT_EQ(moderator.SetComponentImage(&broadcast, 1), STATUS_OK);
    EXPECT_EQ(moderator.GetComponentImage(&broadcast, &state), STATUS_OK);
    EXPECT_EQ(state, 0);
  }
  const auto lines = site.LogLines();
  std::vector<std::string> logged;
  for (const std::string& line : lines) {
    const auto fields = Fields(line);
    // The lines about the absent configuration come from these two functions during construction
    // and are dropped. Lines of other functions are kept whatever their class, which is why the
    // class is part of the text here.
    if (fields.size() == 7 && fields[4] != "InitialiseDataMembers" &&
        fields[4] != "CFIXModerator Constructor") {
      logged.push_back(fields[1] + " | " + fields[3] + " | " + fields[4] + " | " + fields[5] +
                       " | " + fields[6]);
    }
  }
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "Error occured. | CFIXStatusBarManager | CreateNInitializeXchangeStatusBar "
                        "| High Severity | MainFrame null.",
                        "Error occured. | CFIXModerator | CreateStatusBarFramework | Very High "
                        "Severity | CreateNInitializeXchangeStatusBar Failed."}));
}

// The pane's months are English whatever the C locale. scripts/setup.sh generates
// de_DE.UTF-8; without it the test would not run under German, so it fails instead.
TEST(CFIXStatusBarManager, TheTimePaneKeepsEnglishMonthsUnderAnotherLocale) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  };
  // March and December have other short names in German, so a month taken from the locale would
  // show. The January row covers midnight and the padding with zeros.
  const std::vector<Case> cases = {{2026, 3, 5, 7, 8, 9, "text info 5 Mar-05-2026 07:08:09"},
                                   {2026, 12, 17, 13, 47, 36, "text info 5 Dec-17-2026 13:47:36"},
                                   {2027, 1, 1, 0, 0, 0, "text info 5 Jan-01-2027 00:00:00"}};
  LogSite site;
  // A null locale only asks for the current one. The answer is copied into a string because the
  // next setlocale call may overwrite the buffer it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "de_DE.UTF-8 is not generated: run scripts/setup.sh";
  BarsFixture bars(0);
  ASSERT_EQ(bars.manager.CreateNInitializeXchangeStatusBar(), STATUS_OK);
  for (const Case& c : cases) {
    // The clock is fixed anew in each pass, before UpdateTimePane reads the time, and its scope
    // ends with the pass.
    FixedClock clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    bars.windows.calls.clear();
    EXPECT_EQ(bars.manager.UpdateTimePane(), STATUS_OK);
    EXPECT_EQ(bars.windows.calls, std::vector<std::string>{c.expected});
  }
  // The locale belongs to the whole process, so tests that run later would otherwise still be
  // under German.
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
