// Dealer events per second from the stand-in engine into the dealer bookkeeping,
// against a ceiling that does the same work on one thread.
//
// Our path: 4 producer threads report the events into the stand-in engine, whose
// one event thread runs the information callback (the heap copy and its post); a
// receiving thread, standing in for the interface thread, applies each posted event
// through CFIXModerator::ProcessPostedInformation into CFIXConnectionInfoManager.
// The receiver is the program's main thread, as the interface thread is: the heap
// serves the main thread from its own arena, faster than a thread started later.
// Each producer owns a quarter of the dealers (every fourth), so every dealer's
// events keep their order. The engine keeps no record of its deliveries here.
//
// The ceiling: one thread, the records already in memory, runs the same callback
// and applies each posted copy at once, so the work is the same and only the
// hand-offs between threads are missing.
//
// Five rounds, each running both in turn (the order alternating), give the medians.
// After every run the maps are checked whole: every dealer's record, history and
// group entries, and the logged-in count. A wrong result exits with 1; a missed
// target only shows in the figures.
//
// Memory: one login per dealer through our path. The gateway's maps are what the
// heap gives back when the moderator (and with it the bookkeeping) is deleted; what
// the stand-in engine and the posted queue still keep afterwards is printed apart.
#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "core/OperatorInterface.h"
#include "engine/EngineSimulator.h"
#include "engine/MpscQueue.h"
#include "foundation/BoundedText.h"
#include "foundation/CUtilityManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDealers = 100000;
constexpr int kGroups = 50;
constexpr int kRounds = 10;
constexpr long kEvents = static_cast<long>(kDealers) * kRounds;
constexpr int kProducers = 4;
constexpr int kSamples = 5;
constexpr std::uint32_t kFirstTime = 1700000000u;
// Producers stay at most this many events ahead of the receiver, as an engine does
// whose dealers report no faster than the gateway takes the events: a backlog of a
// million queued events would sit in main memory and be measured instead.
constexpr long kWindow = 16384;
// One dealer's life, twice: login in progress, logged in, download, logoff in progress, logged off.
constexpr std::uint32_t kStatusCycle[] = {5, 1, 4, 2, 3};

using Clock = std::chrono::steady_clock;

std::uint32_t StatusOfRound(int round) { return kStatusCycle[round % 5]; }
std::uint32_t LoginOnly(int) { return CONNECTION_STATUS_LOGGED_IN; }

// The main window's queue: the engine's thread posts, the receiver takes.
class PostedQueue : public CPostedMessageSink {
 public:
  bool PostMessage(PostedMessage&& message) override {
    queue_.Push(std::move(message));
    return true;
  }
  MpscQueue<PostedMessage>& Queue() { return queue_; }

 private:
  MpscQueue<PostedMessage> queue_;
};

// Starts fetching the lines of the next event's record that the bookkeeping reads,
// as an interface thread's queue may, so the copy written on the engine's thread
// arrives while the event before it is applied.
void LookAhead(const PostedMessage& next) {
  const char* record = reinterpret_cast<const char*>(next.record.get());
  if (record == nullptr) return;
  __builtin_prefetch(record);
  __builtin_prefetch(record + 64);
}

// The ceiling's window: the one post of each event waits here to be applied.
class HandBack : public CPostedMessageSink {
 public:
  bool PostMessage(PostedMessage&& message) override {
    slot_ = std::move(message);
    full_ = true;
    return true;
  }
  bool Take(PostedMessage& message) {
    if (!full_) return false;
    message = std::move(slot_);
    full_ = false;
    return true;
  }

 private:
  PostedMessage slot_;
  bool full_ = false;
};

// The connection-log view is closed: the view manager only answers.
class ClosedConnectionLog : public CConnectionLogViewRefresher {
 public:
  StatusWord RefreshConnectionLogView(CThreadSafeHash*) override { return STATUS_OK; }
  StatusWord RefreshConnectionLogView(const UIConnectionStatus*) override { return STATUS_OK; }
};

// One template record per dealer: five-digit dealer key, its id and one of the groups.
std::vector<InfoMessage> DealerTemplates() {
  std::vector<InfoMessage> templates(kDealers);
  for (int d = 0; d < kDealers; ++d) {
    UIConnectionStatus& connection = templates[d].connection;
    std::snprintf(connection.dealerKey, sizeof connection.dealerKey, "%05d", d);
    std::snprintf(connection.dealerId, sizeof connection.dealerId, "DLR%06d", d);
    std::snprintf(connection.groupId, sizeof connection.groupId, "GRP%02d", d % kGroups);
    std::snprintf(connection.address, sizeof connection.address, "10.0.%d.%d", d / 250 % 250,
                  d % 250);
  }
  return templates;
}

void Stamp(InfoMessage& message, std::uint32_t status, int round) {
  message.connection.status = status;
  message.connection.time = kFirstTime + static_cast<std::uint32_t>(round);
  message.header.eventTime = kFirstTime + static_cast<std::uint32_t>(round);
}

// What the receiver saw: every event must be a dealer event applied without failure.
struct Applied {
  // Events handled, published now and then for the producers' window.
  alignas(64) std::atomic<long> published{0};
  alignas(64) long events = 0;
  long failed = 0;
  long foreign = 0;  // posted as something other than a dealer event
  void Apply(CFIXModerator& moderator, PostedMessage& posted) {
    if (++events % 256 == 0) published.store(events, std::memory_order_release);
    if (posted.message != WM_CONNECT_EVENT_INFO) {
      ++foreign;
      return;
    }
    const StatusWord result = moderator.ProcessPostedInformation(
        std::move(posted.record), static_cast<std::uint32_t>(posted.lParam), posted.sessionMode);
    if (result == STATUS_FAILED) ++failed;
  }
};

// --- The checks --------------------------------------------------------------------

struct Expected {
  int rounds;
  std::uint32_t (*statusOf)(int round);
};

bool Fail(const char* what, const std::string& key) {
  std::fprintf(stderr, "wrong result: %s (%s)\n", what, key.c_str());
  return false;
}

template <std::size_t N>
bool SameText(const char (&field)[N], const char* expected) {
  return FieldText(field) == std::string_view(expected);
}

// Every dealer's record: the last event's fields, no address, flag 1.
bool CheckDealerMap(CThreadSafeHash& map, const std::vector<InfoMessage>& templates,
                    const Expected& expected) {
  if (map.GetCount() != kDealers) return Fail("dealer map size", std::to_string(map.GetCount()));
  const std::uint32_t status = expected.statusOf(expected.rounds - 1);
  const std::uint32_t time = kFirstTime + static_cast<std::uint32_t>(expected.rounds - 1);
  for (int d = 0; d < kDealers; ++d) {
    const UIConnectionStatus& event = templates[d].connection;
    void* value = nullptr;
    if (!map.Lookup(event.dealerKey, value) || value == nullptr) {
      return Fail("dealer missing", event.dealerKey);
    }
    const auto& record = *static_cast<const UIConnectionStatus*>(value);
    const std::uint32_t recordStatus = record.status, recordTime = record.time;
    const std::uint32_t flag = record.flag, newsMIS = record.newsMISFlag;
    if (recordStatus != status || recordTime != time || flag != 1 || newsMIS != 0 ||
        !SameText(record.dealerId, event.dealerId) || !SameText(record.groupId, event.groupId) ||
        !SameText(record.dealerKey, event.dealerKey) || !SameText(record.address, "") ||
        !SameText(record.sessionId, "")) {
      return Fail("dealer record", event.dealerKey);
    }
  }
  return true;
}

// Every dealer's history: one copy per login or logoff, oldest first, with the time
// of its event.
bool CheckHistory(CThreadSafeHash& map, const std::vector<InfoMessage>& templates,
                  const Expected& expected) {
  std::vector<int> historyRounds;
  for (int round = 0; round < expected.rounds; ++round) {
    const std::uint32_t status = expected.statusOf(round);
    if (status == CONNECTION_STATUS_LOGGED_IN || status == CONNECTION_STATUS_LOGGED_OFF) {
      historyRounds.push_back(round);
    }
  }
  if (map.GetCount() != kDealers) return Fail("history map size", std::to_string(map.GetCount()));
  for (int d = 0; d < kDealers; ++d) {
    const UIConnectionStatus& event = templates[d].connection;
    void* value = nullptr;
    if (!map.Lookup(event.dealerKey, value) || value == nullptr) {
      return Fail("history missing", event.dealerKey);
    }
    auto& list = *static_cast<CThreadSafePtrList*>(value);
    if (list.GetCount() != static_cast<std::ptrdiff_t>(historyRounds.size())) {
      return Fail("history length", event.dealerKey);
    }
    POSITION position = list.GetHeadPosition();
    for (const int round : historyRounds) {
      const auto& copy = *static_cast<const UIConnectionStatus*>(list.GetNext(position));
      const std::uint32_t status = copy.status, time = copy.time, flag = copy.flag;
      if (status != expected.statusOf(round) || time != kFirstTime + static_cast<std::uint32_t>(round) ||
          flag != 1 || !SameText(copy.dealerId, event.dealerId) ||
          !SameText(copy.groupId, event.groupId) || !SameText(copy.dealerKey, event.dealerKey) ||
          !SameText(copy.address, event.address) || !SameText(copy.sessionId, "")) {
        return Fail("history copy", event.dealerKey);
      }
    }
  }
  return true;
}

// Every group's list: one entry per login or logoff of each of its dealers.
bool CheckGroups(CThreadSafeHash& map, const std::vector<InfoMessage>& templates,
                 std::size_t entriesPerDealer) {
  if (map.GetCount() != kGroups) return Fail("group map size", std::to_string(map.GetCount()));
  std::vector<std::size_t> seen(kDealers, 0);
  POSITION group = map.GetStartPosition();
  while (group != nullptr) {
    std::string groupId;
    void* value = nullptr;
    map.GetNextAssoc(group, groupId, value);
    auto& list = *static_cast<CThreadSafePtrList*>(value);
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
      const auto& entry = *static_cast<const GroupDealerEntry*>(list.GetNext(position));
      const int d = std::atoi(entry.dealerKey);
      if (d < 0 || d >= kDealers) return Fail("group entry key", groupId);
      const UIConnectionStatus& event = templates[d].connection;
      if (!SameText(entry.dealerKey, event.dealerKey) || !SameText(entry.dealerId, event.dealerId) ||
          !SameText(entry.groupId, event.groupId) || groupId != entry.groupId) {
        return Fail("group entry", groupId);
      }
      ++seen[d];
    }
  }
  for (int d = 0; d < kDealers; ++d) {
    if (seen[d] != entriesPerDealer) return Fail("group entries of a dealer", templates[d].connection.dealerKey);
  }
  return true;
}

bool CheckRun(CFIXModerator& moderator, const Applied& applied, long total,
              const std::vector<InfoMessage>& templates, const Expected& expected,
              std::int32_t loggedIn) {
  if (applied.events != total || applied.failed != 0 || applied.foreign != 0) {
    std::fprintf(stderr, "wrong result: %ld of %ld events applied, %ld failed, %ld not dealer events\n",
                 applied.events, total, applied.failed, applied.foreign);
    return false;
  }
  if (moderator.GetConnectionCount(1) != loggedIn) {
    return Fail("logged-in count", std::to_string(moderator.GetConnectionCount(1)));
  }
  CThreadSafeHash* dealers = moderator.GetDealerwiseConnectionStatus();
  CThreadSafeHash* history = moderator.GetDealerHistoryMap();
  CThreadSafeHash* groups = moderator.GetGroupDealerMap();
  if (dealers == nullptr || history == nullptr || groups == nullptr) return Fail("maps", "null");
  std::size_t perDealer = 0;
  for (int round = 0; round < expected.rounds; ++round) {
    const std::uint32_t status = expected.statusOf(round);
    if (status == CONNECTION_STATUS_LOGGED_IN || status == CONNECTION_STATUS_LOGGED_OFF) ++perDealer;
  }
  return CheckDealerMap(*dealers, templates, expected) &&
         CheckHistory(*history, templates, expected) && CheckGroups(*groups, templates, perDealer);
}

// --- The runs ----------------------------------------------------------------------

struct Gateway {
  OperatorInterface seams;
  std::unique_ptr<CFIXModerator> moderator;
  explicit Gateway(CPostedMessageSink& window, CConnectionLogViewRefresher& view) {
    seams.mainWindow = &window;
    seams.viewManager = &view;
    EngineSimulator::Reset();
    moderator = std::make_unique<CFIXModerator>(seams);
    m_pcFIXModerator.store(moderator.get());
    moderator->InitialiseFIXEngineCallBack();
  }
  ~Gateway() { Close(); }
  void Close() {
    if (!moderator) return;
    m_pcFIXModerator.store(nullptr);
    moderator.reset();
    EngineSimulator::Reset();
  }
};

// Our path; seconds from the first report to the last event applied. This thread
// receives, as the interface thread (the program's main thread) does.
double RunThroughGateway(CFIXModerator& moderator, PostedQueue& window,
                         const std::vector<InfoMessage>& templates, int rounds,
                         std::uint32_t (*statusOf)(int), Applied& applied) {
  const long total = static_cast<long>(kDealers) * rounds;
  MpscQueue<PostedMessage>& queue = window.Queue();
  const auto start = Clock::now();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      pthread_setname_np(pthread_self(), "producer");
      long reported = 0;
      for (int round = 0; round < rounds; ++round) {
        for (int d = p; d < kDealers; d += kProducers) {
          // The producers go at about one pace, so this one's share of the window;
          // a sleep, not a spin, when it is full: the receiver needs the processor,
          // and few wake-ups disturb it least.
          if (++reported % 64 == 0) {
            while (reported * kProducers - applied.published.load(std::memory_order_acquire) >
                   kWindow) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }
          InfoMessage message = templates[d];
          Stamp(message, statusOf(round), round);
          EngineSimulator::ReportInformation(message);
        }
      }
    });
  }
  while (applied.events < total) {
    if (!queue.TakeOne([&](PostedMessage& posted) { applied.Apply(moderator, posted); },
                       LookAhead)) {
      applied.published.store(applied.events, std::memory_order_release);
      queue.WaitForItems();
    }
  }
  const auto end = Clock::now();
  for (auto& producer : producers) producer.join();
  return std::chrono::duration<double>(end - start).count();
}

// The ceiling; seconds for the same events on this thread alone.
double RunOnOneThread(CFIXModerator& moderator, HandBack& window,
                      const std::vector<InfoMessage>& templates, Applied& applied) {
  const auto start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (int d = 0; d < kDealers; ++d) {
      InfoMessage message = templates[d];
      Stamp(message, StatusOfRound(round), round);
      CFIXModerator::InformationReceived(reinterpret_cast<char*>(&message),
                                         static_cast<int>(sizeof message));
      PostedMessage posted;
      if (window.Take(posted)) applied.Apply(moderator, posted);
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes the heap has handed out and not had back.
long HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
  }
  return -1;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

std::string LoadAverage() {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

struct Spread {
  double median, min, max;
};
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "tarven-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path previous = fs::current_path();
  fs::current_path(root);

  auto frontEnd = std::make_unique<CUtilityManager>();
  m_pcUtilityManager.store(frontEnd.get());
  frontEnd->InitializeErrorLog();
  frontEnd->StartLogWriterThread();
  const std::vector<InfoMessage> templates = DealerTemplates();
  ClosedConnectionLog view;
  bool ok = true;

  std::printf("load average at start: %s\n", LoadAverage().c_str());

  // Memory: one login per dealer.
  {
    PostedQueue window;
    Gateway gateway(window, view);
    const bool peakReset = ResetPeakResident();
    const long residentBefore = StatusKiB("VmRSS:");
    const long before = HeapInUse();
    Applied applied;
    RunThroughGateway(*gateway.moderator, window, templates, 1, LoginOnly, applied);
    const long peakResident = StatusKiB("VmHWM:");
    const long after = HeapInUse();
    ok = CheckRun(*gateway.moderator, applied, kDealers, templates, {1, LoginOnly}, kDealers) && ok;
    gateway.moderator.reset();
    const long withoutMaps = HeapInUse();
    m_pcFIXModerator.store(nullptr);
    const long maps = after - withoutMaps;
    std::printf("memory, one login for each of %d dealers:\n", kDealers);
    std::printf("  gateway's maps:                  %6ld bytes per dealer (target <= 1024)\n",
                maps / kDealers);
    std::printf("  stand-in engine and posted queue: %6ld bytes per dealer kept after the run\n",
                (withoutMaps - before) / kDealers);
    if (peakReset && residentBefore >= 0 && peakResident >= 0) {
      std::printf("  whole process, peak resident:    %6ld bytes per dealer above the start "
                  "(events in flight included)\n",
                  (peakResident - residentBefore) * 1024 / kDealers);
    }
  }

  std::vector<double> ours, ceiling, ratios;
  for (int sample = 0; sample < kSamples && ok; ++sample) {
    double oursSeconds = 0, ceilingSeconds = 0;
    for (int leg = 0; leg < 2 && ok; ++leg) {
      // ABBA: our path first in even rounds, the ceiling first in odd ones.
      const bool gatewayLeg = (leg == 0) == (sample % 2 == 0);
      Applied applied;
      if (gatewayLeg) {
        PostedQueue window;
        Gateway gateway(window, view);
        oursSeconds = RunThroughGateway(*gateway.moderator, window, templates, kRounds,
                                        StatusOfRound, applied);
        ok = CheckRun(*gateway.moderator, applied, kEvents, templates, {kRounds, StatusOfRound}, 0);
      } else {
        HandBack window;
        Gateway gateway(window, view);
        ceilingSeconds = RunOnOneThread(*gateway.moderator, window, templates, applied);
        ok = CheckRun(*gateway.moderator, applied, kEvents, templates, {kRounds, StatusOfRound}, 0);
      }
    }
    if (!ok) break;
    ours.push_back(kEvents / oursSeconds);
    ceiling.push_back(kEvents / ceilingSeconds);
    ratios.push_back(ceilingSeconds / oursSeconds);
    std::printf("round %d: ours %9.0f events/s, ceiling %9.0f events/s, ratio %.2fx\n", sample + 1,
                ours.back(), ceiling.back(), ratios.back());
  }

  frontEnd.reset();
  m_pcUtilityManager.store(nullptr);
  fs::current_path(previous);
  fs::remove_all(root);
  if (!ok) return 1;

  const Spread oursSpread = SpreadOf(ours), ceilingSpread = SpreadOf(ceiling),
               ratioSpread = SpreadOf(ratios);
  std::printf("%ld dealer events for %d dealers per run, %d rounds; medians (min, max):\n", kEvents,
              kDealers, kSamples);
  std::printf("  ours (%d producers -> engine thread -> receiver): %9.0f events/s (%.0f, %.0f)\n",
              kProducers, oursSpread.median, oursSpread.min, oursSpread.max);
  std::printf("  ceiling (same work, one thread):                 %9.0f events/s (%.0f, %.0f)\n",
              ceilingSpread.median, ceilingSpread.min, ceilingSpread.max);
  std::printf("  ours / ceiling: %.2fx (%.2f, %.2f) (target >= 1.00x)\n", ratioSpread.median,
              ratioSpread.min, ratioSpread.max);
  std::printf("load average at end: %s\n", LoadAverage().c_str());
  return 0;
}
