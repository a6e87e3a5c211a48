// The interface under load, offscreen: status lines from four threads through the
// status-line hub into the status view, and dealer events through the bookkeeping
// into the connection-log view, while a one-second timer ticks on the interface
// thread.
//
// Status run: 4 threads each send 2,500 lines a second for 10 seconds; then the view
// is filled to 1,000,000 lines, all sent before the interface thread turns again.
// Printed: the worst tick delay, the time from the last send until every line is
// shown, and the resident memory per held line (VmRSS before the first line and after
// the millionth, divided by the lines).
// Connection-log run: 100,000 dealers logged in, the window opened and fed the whole
// map, then 10,000 dealer events a second for 10 seconds on the interface thread.
// Printed: the worst tick delay, the time until the map is shown, and the time from
// the last event until every row is shown.
// In every phase also the longest turn: the longest time the interface thread was
// busy in one go, the gap between two turns of its event loop (target < 100 ms).
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CFIXConnectionInfoManager.h"
#include "core/CStatusLineHub.h"
#include "engine/EngineSimulator.h"
#include "foundation/CUtilityManager.h"
#include "ui/models/DisplayTimeText.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXMultiDocViewManager.h"
#include "ui/views/CFIXStatusView.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSenders = 4;
constexpr int kLinesPerSecond = 2500;
constexpr int kSeconds = 10;
constexpr int kHeldLines = 1000000;
constexpr int kDealers = 100000;
constexpr int kEventsPerSecond = 10000;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The one-second timer of the main frame; records how late each tick came.
class TickWatch {
 public:
  TickWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      worst_ = std::max(worst_, Milliseconds(now - last_) - 1000.0);
      last_ = now;
    });
  }
  void Start() {
    worst_ = 0;
    last_ = Clock::now();
    timer_.start(1000);
  }
  double Stop() {
    timer_.stop();
    return worst_;
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double worst_ = 0;
};

// A zero timer times out once in every turn of the event loop, after the turn's work:
// the longest gap between two time-outs is the longest the thread was busy in one go.
class TurnWatch {
 public:
  TurnWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      longest_ = std::max(longest_, Milliseconds(now - last_));
      last_ = now;
    });
  }
  void Start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start(0);
  }
  double Stop() {
    timer_.stop();
    return std::max(longest_, Milliseconds(Clock::now() - last_));
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

// Serves the interface thread until `done` holds.
template <class Done>
void ServeUntil(Done done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void StatusRun(QMdiArea& area, TickWatch& ticks, TurnWatch& turns) {
  CFIXMultiDocViewManager manager;
  manager.OpenStatusWindow(&area);
  if (manager.CreateMultiDocViewFramework(&area) == STATUS_FAILED) {
    std::printf("status view not bound\n");
    return;
  }
  auto* view = qobject_cast<CFIXStatusView*>(area.subWindowList().front()->widget());
  const StatusLineModel& lines = view->Lines();
  CStatusLineHub hub(&manager, nullptr);
  const long residentBefore = ResidentKilobytes();

  const int paced = kSenders * kLinesPerSecond * kSeconds;
  std::atomic<int> sent{0};
  std::atomic<long long> lastSend{0};
  const Clock::time_point start = Clock::now();
  ticks.Start();
  turns.Start();
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      const auto gap = std::chrono::nanoseconds(1000000000 / kLinesPerSecond);
      for (int line = 0; line < kLinesPerSecond * kSeconds; ++line) {
        std::this_thread::sleep_until(start + gap * line);
        hub.DisplayStatusStringInListView(
            "Status line " + std::to_string(line) + " from sender " + std::to_string(sender), 0, -1);
        lastSend.store(Clock::now().time_since_epoch().count());
        ++sent;
      }
    });
  }
  ServeUntil([&] { return sent.load() == paced && lines.rowCount() == paced; });
  const Clock::time_point shown = Clock::now();
  const double worstTick = ticks.Stop();
  const double longestTurn = turns.Stop();
  for (std::thread& sender : senders) sender.join();
  const Clock::time_point last{Clock::duration(lastSend.load())};
  std::printf("status view: %d lines from %d threads in %d s\n", paced, kSenders, kSeconds);
  std::printf("  worst tick delay            %8.1f ms (target < 50)\n", worstTick);
  std::printf("  longest turn                %8.1f ms (target < 100)\n", longestTurn);
  std::printf("  last line shown after       %8.1f ms (target < 1000)\n", Milliseconds(shown - last));

  // Up to a million lines, as fast as four threads send them, all of them pending
  // before the interface thread turns again: the lines arrive at once.
  const Clock::time_point fillStart = Clock::now();
  senders.clear();
  std::atomic<int> more{0};
  const int rest = (kHeldLines - paced) / kSenders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      for (int line = 0; line < rest; ++line) {
        hub.DisplayStatusStringInListView(
            "Status line " + std::to_string(line) + " from sender " + std::to_string(sender), 0, -1);
      }
      ++more;
    });
  }
  for (std::thread& sender : senders) sender.join();
  const Clock::time_point allSent = Clock::now();
  // A one-second tick seldom falls inside the fill: its longest turn is the figure.
  turns.Start();
  ServeUntil([&] { return lines.rowCount() == paced + rest * kSenders; });
  const double longestFillTurn = turns.Stop();
  const double fillTime = Milliseconds(Clock::now() - fillStart);
  const double shownAfter = Milliseconds(Clock::now() - allSent);
  QCoreApplication::processEvents();
  const long residentAfter = ResidentKilobytes();
  const int held = lines.rowCount();
  std::printf("  filled to %d lines in %.0f ms (%.0f ms after the last was sent)\n", held,
              fillTime, shownAfter);
  std::printf("  longest turn meanwhile      %8.1f ms (target < 100)\n", longestFillTurn);
  std::printf("  memory per held line        %8.1f bytes (target <= 200; model alone %.1f)\n",
              (residentAfter - residentBefore) * 1024.0 / held,
              static_cast<double>(lines.HeldBytes()) / held);
}

// The bookkeeping's feed, as the view manager passes it on while the window is open.
class OpenConnectionLog : public CConnectionLogViewRefresher {
 public:
  CFIXConnectionLogView* view = nullptr;
  StatusWord RefreshConnectionLogView(CThreadSafeHash* map) override {
    return view != nullptr ? view->RefreshConnectionLogView(map, 0) : STATUS_OK;
  }
  StatusWord RefreshConnectionLogView(const UIConnectionStatus* record) override {
    return view != nullptr ? view->RefreshConnectionLogView(record, 0) : STATUS_OK;
  }
};

std::unique_ptr<InfoMessage> DealerEventOf(int dealer, std::uint32_t status, std::uint32_t time) {
  char key[6];
  std::snprintf(key, sizeof key, "%05d", dealer);
  DealerEvent event{.dealerId = "DLR" + std::to_string(dealer),
                    .groupId = "GRP" + std::to_string(dealer % 50),
                    .dealerKey = key,
                    .status = status,
                    .time = time};
  return std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage(event));
}

void ConnectionLogRun(QMdiArea& area, TickWatch& ticks, TurnWatch& turns) {
  OpenConnectionLog feed;
  CFIXConnectionInfoManager bookkeeping(&feed);
  for (int dealer = 0; dealer < kDealers; ++dealer) {
    bookkeeping.ProcessInformationReceived(DealerEventOf(dealer, 1, 1000), 248, 0);
  }
  auto* view = new CFIXConnectionLogView(false);
  auto* frame = area.addSubWindow(view);
  view->OnInitialUpdate(frame);
  frame->show();
  feed.view = view;
  const ConnectionLogModel& rows = view->Rows();

  ticks.Start();
  turns.Start();
  const Clock::time_point opened = Clock::now();
  view->RefreshConnectionLogView(bookkeeping.GetDealerwiseConnectionStatus(), 0);
  ServeUntil([&] { return rows.rowCount() == kDealers; });
  const Clock::time_point mapShown = Clock::now();
  const double longestMapTurn = turns.Stop();
  turns.Start();

  // Ten events every millisecond on the interface thread, as posted events arrive.
  const int total = kEventsPerSecond * kSeconds;
  int sent = 0;
  int lastDealer = 0;
  std::uint32_t lastTime = 0;
  Clock::time_point lastEvent;
  const Clock::time_point start = Clock::now();
  QTimer events;
  events.setTimerType(Qt::PreciseTimer);
  QObject::connect(&events, &QTimer::timeout, [&] {
    const int due = std::min<int>(
        total, static_cast<int>(Milliseconds(Clock::now() - start) * kEventsPerSecond / 1000.0));
    for (; sent < due; ++sent) {
      lastDealer = (sent * 7919) % kDealers;
      lastTime = 2000 + static_cast<std::uint32_t>(sent);
      bookkeeping.ProcessInformationReceived(DealerEventOf(lastDealer, sent % 2 ? 3 : 1, lastTime),
                                             248, 0);
    }
    if (sent == total) lastEvent = Clock::now();
  });
  events.start(1);
  ServeUntil([&] { return sent == total; });
  events.stop();
  ServeUntil([&] {
    return rows.data(rows.index(lastDealer, 0)).toString().toStdString() ==
           MonthDayYearTimeText(EngineStampWallTime(lastTime));
  });
  const Clock::time_point shown = Clock::now();
  const double worstTick = ticks.Stop();
  const double longestEventTurn = turns.Stop();
  std::printf("connection log: %d dealers, then %d events in %d s\n", kDealers, total, kSeconds);
  std::printf("  whole map shown after       %8.1f ms\n", Milliseconds(mapShown - opened));
  std::printf("  longest turn meanwhile      %8.1f ms (target < 100)\n", longestMapTurn);
  std::printf("  worst tick delay            %8.1f ms (target < 50)\n", worstTick);
  std::printf("  longest turn                %8.1f ms (target < 100)\n", longestEventTurn);
  std::printf("  last row shown after        %8.1f ms (target < 1000)\n",
              Milliseconds(shown - lastEvent));
  feed.view = nullptr;
  delete frame;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path site = fs::temp_directory_path() / ("tarven-status-view-" + std::to_string(getpid()));
  fs::create_directories(site);
  fs::current_path(site);
  {
    QApplication application(argc, argv);
    auto frontEnd = std::make_unique<CUtilityManager>();
    m_pcUtilityManager.store(frontEnd.get());
    frontEnd->InitializeErrorLog();
    frontEnd->StartLogWriterThread();
    {
      QMainWindow window;
      auto* area = new QMdiArea;
      window.setCentralWidget(area);
      window.resize(1200, 800);
      window.show();
      TickWatch ticks;
      TurnWatch turns;
      StatusRun(*area, ticks, turns);
      ConnectionLogRun(*area, ticks, turns);
    }
    m_pcUtilityManager.store(nullptr);
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(site);
  return 0;
}
