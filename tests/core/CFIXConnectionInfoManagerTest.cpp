// The dealer bookkeeping: sequences of dealer events in both keying modes, in one
// table (events in; count, map keys and statuses, history and group lengths out),
// then the history copy, the clean-up of logged-off dealers and the failure lines.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "engine/EngineSimulator.h"
#include "tests/core/RecordingOperatorInterface.h"
#include "tests/support/LogSite.h"

namespace {

// The mode is handed in with each event and decides which field keys the dealer map. In this mode
// a record sits under the event's dealer key, so in the table a login of K1 is found under "K1".
constexpr std::uint16_t kKeyMode = 0;
// In this mode the record sits under the session id instead, so one dealer key can own several
// records. The history map stays keyed by dealer key in both modes.
constexpr std::uint16_t kSessionMode = 1;

// One event together with the mode it is delivered in and the status the call must return. The
// result defaults to success, so a table row spells it out only where a step has to fail.
struct Step {
  DealerEvent event;
  std::uint16_t mode = kKeyMode;
  StatusWord result = STATUS_OK;
};

// Builds a dealer event whose type and flag stay at the defaults of DealerEvent. The dealer id is
// the key with a "U" in front, so "K1" gives "UK1", and the group is G1 unless InGroup changes it,
// which is why most rows collect their group entries under G1.
Step Dealer(const char* key, std::uint32_t status, std::uint16_t mode = kKeyMode,
            const char* session = "") {
  DealerEvent event{.dealerId = std::string("U") + key,
                    .groupId = "G1",
                    .dealerKey = key,
                    .status = status,
                    .sessionId = session,
                    .time = 1000};
  return {event, mode};
}
// A removal carries the key of the dealer to drop in the group id field, and its dealer key is
// left unset. It is delivered in key mode, so it names a record stored under a dealer key.
Step Removal(const char* key, StatusWord result = STATUS_OK) {
  return {DealerEvent{.groupId = key, .type = INFO_TYPE_DEALER_REMOVED}, kKeyMode, result};
}
// The marker is delivered in the mode it announces. Its dealer key "M" would show up in the maps
// if such an event were stored by mistake.
Step Marker(bool on) {
  return {DealerEvent{.dealerKey = "M", .flag = on ? INFO_SESSION_MODE_ON : INFO_SESSION_MODE_OFF,
                      .type = 7},
          on ? kSessionMode : kKeyMode};
}

// Takes the step by value, so it can wrap a Dealer call inside a table row. Clearing the flag
// makes the manager append to the history without updating the stored record.
Step Unflagged(Step step) {
  step.event.flag = 0;
  return step;
}
Step InGroup(Step step, const char* group) {
  step.event.groupId = group;
  return step;
}

constexpr std::uint32_t kIn = CONNECTION_STATUS_LOGGED_IN;
constexpr std::uint32_t kOff = CONNECTION_STATUS_LOGGED_OFF;

// The manager takes ownership of the message, so every delivery needs a new heap copy, even when
// the same step is sent twice.
std::unique_ptr<InfoMessage> Message(const DealerEvent& event) {
  return std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage(event));
}

// Key to status of every dealer-map record.
std::map<std::string, std::uint32_t> DealerMap(CThreadSafeHash& map) {
  std::map<std::string, std::uint32_t> seen;
  POSITION position = map.GetStartPosition();
  std::string key;
  void* value = nullptr;
  // GetNextAssoc yields the current pair and moves the position on; the position becomes null
  // after the last pair. Copying into an ordered map makes the comparison independent of the hash
  // order.
  while (position != nullptr) {
    map.GetNextAssoc(position, key, value);
    seen[key] = static_cast<const UIConnectionStatus*>(value)->status;
  }
  return seen;
}

// Key to the length of each list of a history or group map.
std::map<std::string, std::ptrdiff_t> ListLengths(CThreadSafeHash& map) {
  std::map<std::string, std::ptrdiff_t> seen;
  POSITION position = map.GetStartPosition();
  std::string key;
  void* value = nullptr;
  while (position != nullptr) {
    map.GetNextAssoc(position, key, value);
    // The map holds untyped pointers, so this cast is right only for maps whose values are lists.
    // Passing the dealer map here would misread its records.
    seen[key] = static_cast<CThreadSafePtrList*>(value)->GetCount();
  }
  return seen;
}

// The expected state after the last step of a row. The three maps are compared whole, so an extra
// key fails a row just as a missing one does.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  std::int32_t count;
  std::map<std::string, std::uint32_t> dealers;
  std::map<std::string, std::ptrdiff_t> history;
  std::map<std::string, std::ptrdiff_t> groups;
};

class ConnectionInfoManagerTest : public ::testing::Test {
 protected:
  // Returns the status and does not look at the step's own expected result, so callers must check
  // it themselves where it matters.
  StatusWord Apply(const Step& step) {
    return manager.ProcessInformationReceived(Message(step.event), sizeof(InfoMessage), step.mode);
  }

  // Members are built from top to bottom and destroyed in reverse. The manager therefore comes
  // last: it is created after the log site and is gone before the view and the flag it points to.
  LogSite site;
  RecordingConnectionLogView view;
  std::atomic<std::uint32_t> newsMISFlag{0};
  CFIXConnectionInfoManager manager{&view, &newsMISFlag};
};

}  // namespace

// The count is the number of dealers logged in right now (a repeated login is not
// counted again; removing or logging off a dealer who is not logged in leaves it).
TEST_F(ConnectionInfoManagerTest, DealerEventSequences) {
  // Logins and logoffs add one entry each to a history and a group list, the other statuses none.
  // Take the session that changes key: the K1 login makes the count 1, status 2 under K2 rewrites
  // the record but leaves the count, the K2 login is not counted again, and the K1 logoff brings
  // the count to 0. That leaves two entries for K1, one for K2 and three for G1.
  const std::vector<Sequence> sequences = {
      {"first login", {Dealer("K1", kIn)}, 1, {{"K1", kIn}}, {{"K1", 1}}, {{"G1", 1}}},
      {"repeated login counts once",
       {Dealer("K1", kIn), Dealer("K1", kIn)}, 1, {{"K1", kIn}}, {{"K1", 2}}, {{"G1", 2}}},
      {"login, logoff, logoff again",
       {Dealer("K1", kIn), Dealer("K1", kOff), Dealer("K1", kOff)},
       0, {{"K1", kOff}}, {{"K1", 3}}, {{"G1", 3}}},
      {"logoff of a new key", {Dealer("K1", kOff)}, 0, {{"K1", kOff}}, {{"K1", 1}}, {{"G1", 1}}},
      {"logoff of a dealer never logged in leaves the others",
       {Dealer("K1", kIn), Dealer("K2", 5), Dealer("K2", kOff)},
       1, {{"K1", kIn}, {"K2", kOff}}, {{"K1", 1}, {"K2", 1}}, {{"G1", 2}}},
      {"status 0 removes a logged-in dealer and counts it out",
       {Dealer("K1", kIn), Dealer("K1", 0)}, 0, {}, {{"K1", 1}}, {{"G1", 1}}},
      {"status 0 for a new key stores it", {Dealer("K2", 0)}, 0, {{"K2", 0}}, {}, {}},
      {"statuses 5, 4, 2 update without history",
       {Dealer("K1", 5), Dealer("K1", 4), Dealer("K1", 2)}, 0, {{"K1", 2}}, {}, {}},
      {"a logoff after logoff-in-progress counts out",
       {Dealer("K1", kIn), Dealer("K1", 2), Dealer("K1", kOff)},
       0, {{"K1", kOff}}, {{"K1", 2}}, {{"G1", 2}}},
      {"removal of a logged-in dealer", {Dealer("K1", kIn), Removal("K1")}, 0, {}, {{"K1", 1}},
       {{"G1", 1}}},
      {"removal of a logged-off dealer leaves the count",
       {Dealer("K1", kIn), Dealer("K2", kIn), Dealer("K1", kOff), Removal("K1")},
       1, {{"K2", kIn}}, {{"K1", 2}, {"K2", 1}}, {{"G1", 3}}},
      {"removal of an unknown dealer fails", {Dealer("K1", kIn), Removal("K9", STATUS_FAILED)},
       1, {{"K1", kIn}}, {{"K1", 1}}, {{"G1", 1}}},
      {"markers and other types change nothing",
       {Marker(true), Marker(false)}, 0, {}, {}, {}},
      {"session mode: one record per session, one history per dealer key",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Dealer("K1", kIn, kSessionMode, "S-b")},
       2, {{"S-a", kIn}, {"S-b", kIn}}, {{"K1", 2}}, {{"G1", 2}}},
      {"session mode: a logoff counts out its own session",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Dealer("K1", kIn, kSessionMode, "S-b"),
        Dealer("K1", kOff, kSessionMode, "S-a")},
       1, {{"S-a", kOff}, {"S-b", kIn}}, {{"K1", 3}}, {{"G1", 3}}},
      {"session mode: status 0 removes the session's record",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Dealer("K1", 0, kSessionMode, "S-a")},
       0, {}, {{"K1", 1}}, {{"G1", 1}}},
      // A record remembers the history list of the dealer key it holds: a session's
      // later events under another key (stored, or only appended) go to that key's list.
      {"session mode: a session that takes another dealer key writes under that key",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Dealer("K2", 2, kSessionMode, "S-a"),
        Dealer("K2", kIn, kSessionMode, "S-a"), Dealer("K1", kOff, kSessionMode, "S-a")},
       0, {{"S-a", kOff}}, {{"K1", 2}, {"K2", 1}}, {{"G1", 3}}},
      {"session mode: a logoff under another dealer key goes to that key",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Dealer("K2", kOff, kSessionMode, "S-a"),
        Dealer("K2", kIn, kSessionMode, "S-a")},
       1, {{"S-a", kIn}}, {{"K1", 1}, {"K2", 2}}, {{"G1", 3}}},
      {"an event without the flag appends under its own key and keeps the record's",
       {Dealer("K1", kIn, kSessionMode, "S-a"), Unflagged(Dealer("K2", kOff, kSessionMode, "S-a")),
        Dealer("K1", kOff, kSessionMode, "S-a")},
       0, {{"S-a", kOff}}, {{"K1", 2}, {"K2", 1}}, {{"G1", 3}}},
      {"a dealer that changes group is entered under each group",
       {Dealer("K1", kIn), InGroup(Dealer("K1", kOff), "G2"), Dealer("K1", kIn)},
       1, {{"K1", kIn}}, {{"K1", 3}}, {{"G1", 2}, {"G2", 1}}},
      {"a change of mode does not re-key: both records stay",
       {Dealer("K1", kIn), Marker(true), Dealer("K1", kIn, kSessionMode, "S-a"), Marker(false),
        Dealer("K1", kOff)},
       1, {{"K1", kOff}, {"S-a", kIn}}, {{"K1", 3}}, {{"G1", 3}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // Each row needs its own manager, or records and counts would carry over from the row before.
    // The view is shared, but its recorded refreshes are not checked here.
    CFIXConnectionInfoManager fresh(&view, &newsMISFlag);
    for (const Step& step : sequence.steps) {
      // A mismatch does not stop the row, so the final state is still compared. After an expected
      // failure this also shows that the failed step changed nothing.
      EXPECT_EQ(fresh.ProcessInformationReceived(Message(step.event), sizeof(InfoMessage),
                                                 step.mode),
                step.result);
    }
    EXPECT_EQ(fresh.GetConnectionCount(1), sequence.count);
    EXPECT_EQ(DealerMap(*fresh.GetDealerwiseConnectionStatus()), sequence.dealers);
    EXPECT_EQ(ListLengths(*fresh.GetDealerHistoryMap()), sequence.history);
    EXPECT_EQ(ListLengths(*fresh.GetGroupDealerMap()), sequence.groups);
  }
}

// A dealer event feeds the view its own record, every other event the whole map; a
// failed removal feeds nothing.
TEST_F(ConnectionInfoManagerTest, FeedsTheConnectionLogView) {
  Apply(Dealer("K1", kIn));
  Apply(Removal("K9", STATUS_FAILED));
  Apply(Marker(true));
  Apply(Removal("K1"));
  // Four steps leave three entries because the removal of K9 fails. The number after "map" matches
  // the mode of the step: 1 for the marker, 0 for the removal of K1.
  EXPECT_EQ(view.refreshes_, (std::vector<std::string>{"record K1", "map 1", "map 0"}));
}

// The stored record takes the event's fields, the session id only in session mode;
// the history copy takes the header's event time and the address, never the session.
TEST_F(ConnectionInfoManagerTest, RecordAndHistoryCopyFields) {
  // The dealer id has 20 characters, more than the record keeps, so the cut to 15 can be seen
  // below.
  DealerEvent event{.dealerId = "USER-0123456789-LONG", .groupId = "GROUP", .dealerKey = "K1",
                    .status = kIn, .address = "10.1.2.3", .sessionId = "S-77", .newsMISFlag = 1};
  InfoMessage message = EngineSimulator::MakeInfoMessage(event);
  // The two times differ on purpose: the stored record must show 7777 and the history copy 5555,
  // so a mix-up of the sources cannot pass.
  message.header.eventTime = 5555;
  message.connection.time = 7777;
  ASSERT_EQ(manager.ProcessInformationReceived(std::make_unique<InfoMessage>(message), 248,
                                               kSessionMode),
            STATUS_OK);
  // The event's news flag ends up in the shared atomic, while the same field in the stored record
  // is expected to stay 0.
  EXPECT_EQ(newsMISFlag.load(), 1u);

  void* value = nullptr;
  // The lookup uses the session id because the event came in session mode. It must be fatal on
  // failure, since the value is read through right after.
  ASSERT_TRUE(manager.GetDealerwiseConnectionStatus()->Lookup("S-77", value));
  UIConnectionStatus stored;
  std::memcpy(static_cast<void*>(&stored), value, sizeof stored);
  EXPECT_EQ(std::string(stored.dealerId), "USER-0123456789");  // 15 characters
  EXPECT_EQ(std::string(stored.sessionId), "S-77");
  EXPECT_EQ(std::string(stored.address), "");
  // The unary plus turns the field into a temporary value, so the macro does not bind a reference
  // to the struct member itself.
  EXPECT_EQ(+stored.time, 7777u);
  EXPECT_EQ(+stored.flag, 1u);
  EXPECT_EQ(+stored.newsMISFlag, 0u);

  CThreadSafePtrList* history = nullptr;
  // The history is found under the dealer key even though the record is filed under "S-77".
  ASSERT_EQ(manager.GetDealerConnectionHistory("K1", history), STATUS_OK);
  POSITION position = history->GetHeadPosition();
  UIConnectionStatus copy;
  std::memcpy(static_cast<void*>(&copy), history->GetNext(position), sizeof copy);
  EXPECT_EQ(+copy.time, 5555u);
  EXPECT_EQ(std::string(copy.address), "10.1.2.3");
  EXPECT_EQ(std::string(copy.sessionId), "");
  EXPECT_EQ(+copy.status, kIn);

  CThreadSafePtrList* group = nullptr;
  ASSERT_EQ(manager.GetDealerIdListFromGroupId("GROUP", group), STATUS_OK);
  position = group->GetHeadPosition();
  // Group lists hold entries of a different type from the history lists, so the cast differs from
  // the one above. The dealer id is cut to 15 characters here too.
  const auto* entry = static_cast<const GroupDealerEntry*>(group->GetNext(position));
  EXPECT_EQ(std::string(entry->dealerId), "USER-0123456789");
  EXPECT_EQ(std::string(entry->dealerKey), "K1");
}

// Closing the connection log drops the records of status 0 and 3, keeps 1, 2, 4, 5.
TEST_F(ConnectionInfoManagerTest, RemoveLoggedOffDealersKeepsTheOthers) {
  // One dealer for each status from 0 to 5. Dealer A is a new key, so its status 0 is stored
  // rather than treated as a removal, which gives the clean-up a record to drop.
  for (const Step& step : {Dealer("A", 0), Dealer("B", kIn), Dealer("C", 2), Dealer("D", kOff),
                           Dealer("E", 4), Dealer("F", 5)}) {
    Apply(step);
  }
  manager.RemoveLoggedOffDealers();
  EXPECT_EQ(DealerMap(*manager.GetDealerwiseConnectionStatus()),
            (std::map<std::string, std::uint32_t>{{"B", kIn}, {"C", 2}, {"E", 4}, {"F", 5}}));
  EXPECT_EQ(manager.GetConnectionCount(1), 1);
  // Only B and D ever wrote history, through a login and a logoff. D's list outlives its record.
  EXPECT_EQ(ListLengths(*manager.GetDealerHistoryMap()).size(), 2u);  // history stays
}

// Each failure logs its line once; a failed refresh keeps what the event changed.
TEST_F(ConnectionInfoManagerTest, FailureLines) {
  EXPECT_EQ(manager.ProcessInformationReceived(nullptr, 0, kKeyMode), STATUS_FAILED);
  // A manager without a view rejects even a valid message, and its line goes to the same log site
  // as the others.
  CFIXConnectionInfoManager blind(nullptr, nullptr);
  EXPECT_EQ(blind.ProcessInformationReceived(Message(Dealer("K1", kIn).event), 248, kKeyMode),
            STATUS_FAILED);
  EXPECT_EQ(Apply(Removal("K9")), STATUS_FAILED);
  // From here on the view reports failure. The login of K1 returns a failure for that reason, yet
  // the count still rises to 1.
  view.result_ = STATUS_FAILED;
  EXPECT_EQ(Apply(Dealer("K1", kIn)), STATUS_FAILED);
  EXPECT_EQ(manager.GetConnectionCount(1), 1);
  EXPECT_EQ(manager.UpdateConnectionHistory(nullptr), STATUS_FAILED);

  // A marker value that is never dereferenced. It separates the two failures: a null key leaves
  // the output pointer alone, while an unknown key sets it to null.
  CThreadSafePtrList* list = reinterpret_cast<CThreadSafePtrList*>(0x1);
  EXPECT_EQ(manager.GetDealerConnectionHistory(nullptr, list), STATUS_FAILED);
  EXPECT_EQ(list, reinterpret_cast<CThreadSafePtrList*>(0x1));  // untouched
  EXPECT_EQ(manager.GetDealerConnectionHistory("never", list), STATUS_FAILED);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(manager.GetDealerIdListFromGroupId("none", list), STATUS_FAILED);
  // Other arguments than 1 give 0 here although K1 is logged in, and these calls write no line to
  // the log.
  EXPECT_EQ(manager.GetConnectionCount(2), 0);
  EXPECT_EQ(manager.GetConnectionCount(3), 0);

  const std::string prefix = "CFIXConnectionInfoManager | ";
  std::vector<std::string> tails;
  for (const std::string& line : site.LogLines()) {
    // Drops everything up to and including the prefix, so whatever precedes it in a line is not
    // compared. Each line is expected to contain the prefix.
    tails.push_back(line.substr(line.find(prefix) + prefix.size()));
  }
  // The lines are compared in order, so moving or adding a failing call above means changing this
  // list as well.
  EXPECT_EQ(tails, (std::vector<std::string>{
                       "ProcessInformationReceived | High Severity | InfoMessage NULL.",
                       "ProcessInformationReceived | High Severity | FIXMultiDocViewManager NULL.",
                       "ProcessInformationReceived | High Severity | Dealer not found in list.",
                       "ProcessInformationReceived | High Severity | RefreshConnectionLogView failed.",
                       "UpdateConnectionHistory | High Severity | Parameter NULL.",
                       "GetDealerConnectionHistory | Very High Severity | Parameter null.",
                       "GetDealerConnectionHistory | Informational. | No connection history found.",
                       "GetDealerIdListFromGroupId | Informational. | No connection history found.",
                   }));
}

// Without the logging front end an event fails unlogged and its message is still freed.
TEST(ConnectionInfoManagerWithoutFrontEnd, FreesTheMessageAndFails) {
  // This test has no LogSite, unlike the fixture, and that alone makes the otherwise valid login
  // fail.
  RecordingConnectionLogView view;
  CFIXConnectionInfoManager manager(&view, nullptr);
  EXPECT_EQ(manager.ProcessInformationReceived(Message(Dealer("K1", kIn).event), 248, kKeyMode),
            STATUS_FAILED);
  // Without the front end the manager has no dealer map to hand out, so callers get null here and
  // must not dereference it as the fixture's tests do.
  EXPECT_EQ(manager.GetDealerwiseConnectionStatus(), nullptr);
  CThreadSafePtrList* list = nullptr;
  EXPECT_EQ(manager.GetDealerConnectionHistory("K1", list), STATUS_FAILED);
  // The event fails before it reaches the view, although a working view was supplied.
  EXPECT_TRUE(view.refreshes_.empty());
}
