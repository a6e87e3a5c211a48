// Dealer events per second from the stand-in engine into the dealer map, against a
// ceiling of one thread that copies each 248-byte record into a plain unordered_map.
//
// Our path: 4 producer threads report the events into the stand-in engine (its one
// event thread calls the information callback, which copies and posts each event);
// a receiving thread, standing in for the interface thread, drains the posted events
// through CFIXModerator::ProcessPostedInformation into CFIXConnectionInfoManager.
// Each producer owns a quarter of the dealers, so every dealer's events keep their order.
//
// Memory: peak resident memory per dealer with one event each (a login: the dealer
// record, one history copy, one group entry): VmHWM is reset through
// /proc/self/clear_refs, VmRSS read just before the events, VmHWM after the last one
// is applied; the difference, divided by the dealers, includes the events in flight.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CFIXModerator.h"
#include "core/OperatorInterface.h"
#include "engine/EngineSimulator.h"
#include "foundation/CUtilityManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDealers = 100000;
constexpr int kRounds = 10;
constexpr long kEvents = static_cast<long>(kDealers) * kRounds;
constexpr int kProducers = 4;
// One dealer's life, twice: login in progress, logged in, download, logoff in progress, logged off.
constexpr std::uint32_t kStatusCycle[] = {5, 1, 4, 2, 3};

using Clock = std::chrono::steady_clock;

// The main window's queue: producers append, the receiver takes the whole batch.
class PostedQueue : public CPostedMessageSink {
 public:
  bool PostMessage(PostedMessage&& message) override {
    bool wasEmpty = false;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = pending_.empty();
      pending_.push_back(std::move(message));
    }
    // The receiver waits only on an empty queue.
    if (wasEmpty) ready_.notify_one();
    return true;
  }
  std::vector<PostedMessage> TakeAll() {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, std::chrono::milliseconds(50), [&] { return !pending_.empty(); });
    std::vector<PostedMessage> taken;
    taken.swap(pending_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<PostedMessage> pending_;
};

// The connection-log view is closed: the view manager only answers.
class ClosedConnectionLog : public CConnectionLogViewRefresher {
 public:
  StatusWord RefreshConnectionLogView(CThreadSafeHash*) override { return STATUS_OK; }
  StatusWord RefreshConnectionLogView(const UIConnectionStatus*) override { return STATUS_OK; }
};

// One template record per dealer: five-digit dealer key, its id and one of 50 groups.
std::vector<InfoMessage> DealerTemplates() {
  std::vector<InfoMessage> templates(kDealers);
  for (int d = 0; d < kDealers; ++d) {
    UIConnectionStatus& connection = templates[d].connection;
    std::snprintf(connection.dealerKey, sizeof connection.dealerKey, "%05d", d);
    std::snprintf(connection.dealerId, sizeof connection.dealerId, "DLR%06d", d);
    std::snprintf(connection.groupId, sizeof connection.groupId, "GRP%02d", d % 50);
    std::snprintf(connection.address, sizeof connection.address, "10.0.%d.%d", d / 250 % 250,
                  d % 250);
  }
  return templates;
}

void Stamp(InfoMessage& message, std::uint32_t status, std::uint32_t time) {
  message.connection.status = status;
  message.connection.time = time;
  message.header.eventTime = time;
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
  }
  return 0;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

// Reports `rounds` events per dealer through the engine and applies them; seconds.
// statusOf(round) is the status every dealer reports in that round.
template <class StatusOf>
double RunThroughGateway(CFIXModerator& moderator, PostedQueue& queue,
                         const std::vector<InfoMessage>& templates, int rounds, StatusOf statusOf) {
  const long total = static_cast<long>(kDealers) * rounds;
  std::atomic<long> applied{0};
  const auto start = Clock::now();
  std::thread receiver([&] {
    while (applied.load() < total) {
      for (PostedMessage& posted : queue.TakeAll()) {
        if (posted.message != WM_CONNECT_EVENT_INFO) continue;
        moderator.ProcessPostedInformation(std::move(posted.record),
                                           static_cast<std::uint32_t>(posted.lParam),
                                           posted.sessionMode);
        applied.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      const int first = kDealers / kProducers * p;
      const int last = first + kDealers / kProducers;
      for (int round = 0; round < rounds; ++round) {
        for (int d = first; d < last; ++d) {
          InfoMessage message = templates[d];
          Stamp(message, statusOf(round), 1700000000u + round);
          EngineSimulator::ReportInformation(message);
        }
      }
    });
  }
  for (auto& producer : producers) producer.join();
  receiver.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ceiling: one thread, each record copied and stored in a plain map by dealer key.
double RunCeiling(const std::vector<InfoMessage>& templates, std::size_t& dealersSeen) {
  std::unordered_map<std::string, UIConnectionStatus> map;
  const auto start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (int d = 0; d < kDealers; ++d) {
      InfoMessage copy;
      std::memcpy(static_cast<void*>(&copy), &templates[d], sizeof copy);
      Stamp(copy, kStatusCycle[round % 5], 1700000000u + round);
      UIConnectionStatus& stored =
          map[std::string(copy.connection.dealerKey, strnlen(copy.connection.dealerKey, 6))];
      std::memcpy(static_cast<void*>(&stored), &copy.connection, sizeof stored);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  dealersSeen = map.size();
  return seconds;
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

  PostedQueue queue;
  ClosedConnectionLog view;
  OperatorInterface seams;
  seams.mainWindow = &queue;
  seams.viewManager = &view;

  // Memory: one login per dealer, in a moderator of its own.
  long perDealerBytes = -1;
  {
    auto moderator = std::make_unique<CFIXModerator>(seams);
    m_pcFIXModerator.store(moderator.get());
    moderator->InitialiseFIXEngineCallBack();
    const bool reset = ResetPeakResident();
    const long before = StatusKiB("VmRSS:");
    RunThroughGateway(*moderator, queue, templates, 1,
                      [](int) { return CONNECTION_STATUS_LOGGED_IN; });
    const long peak = StatusKiB("VmHWM:");
    if (reset) perDealerBytes = (peak - before) * 1024 / kDealers;
    std::printf("memory run: %d dealers, %d records, %d logged in; peak rose %ld KiB above %ld KiB\n",
                kDealers, static_cast<int>(moderator->GetDealerwiseConnectionStatus()->GetCount()),
                moderator->GetConnectionCount(1), peak - before, before);
    moderator.reset();
    EngineSimulator::Reset();
  }

  auto moderator = std::make_unique<CFIXModerator>(seams);
  m_pcFIXModerator.store(moderator.get());
  moderator->InitialiseFIXEngineCallBack();
  const double ours = RunThroughGateway(*moderator, queue, templates, kRounds,
                                        [](int round) { return kStatusCycle[round % 5]; });
  const long dealers = moderator->GetDealerwiseConnectionStatus()->GetCount();
  const std::int32_t loggedIn = moderator->GetConnectionCount(1);
  moderator.reset();
  EngineSimulator::Reset();

  std::size_t ceilingDealers = 0;
  const double ceiling = RunCeiling(templates, ceilingDealers);

  frontEnd.reset();
  m_pcUtilityManager.store(nullptr);
  fs::current_path(previous);
  fs::remove_all(root);

  auto rate = [](double seconds) { return seconds > 0 ? kEvents / seconds : 0.0; };
  std::printf("%ld dealer events for %d dealers from %d producer threads through the engine's "
              "event thread\n", kEvents, kDealers, kProducers);
  std::printf("gateway (engine -> post -> ProcessPostedInformation): %12.0f events/s "
              "(%ld dealers, %d logged in)\n", rate(ours), dealers, loggedIn);
  std::printf("ceiling (one thread, copy + unordered_map):          %12.0f events/s "
              "(%zu dealers)\n", rate(ceiling), ceilingDealers);
  std::printf("gateway / ceiling: %.2fx (target >= 0.25x)\n", ceiling / ours);
  if (perDealerBytes < 0) {
    std::printf("peak resident memory per dealer: not measured (VmHWM could not be reset)\n");
  } else {
    std::printf("peak resident memory per dealer, one login each: %ld bytes (target < 2048)\n",
                perDealerBytes);
  }
  return 0;
}
