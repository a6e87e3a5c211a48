// Lines per second through the logging front end against its peers: spdlog's
// asynchronous file logger (flush per line) with its default queue and with a queue
// that holds every line, and one write(2) per line from one thread. The peers run
// interleaved, five rounds, each run in a process of its own so that none inherits
// another's memory; medians are printed with min and max, and the peak memory of each
// run. Every file is checked line by line: every line present, whole, with its text,
// and in its producer's order. Then a steady load of 200,000 lines a second, with the
// time from each report to its line being in the file.
// The exit code is non-zero only when some output is wrong, never for a missed target.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProducers = 8;
constexpr int kLinesEach = 200000;
constexpr long kTotal = static_cast<long>(kProducers) * kLinesEach;
constexpr int kRounds = 5;
constexpr std::size_t kSpdlogDefaultQueue = 8192;  // spdlog's own default

constexpr int kSteadyProducers = 4;
constexpr int kSteadyLinesEach = 100000;
constexpr double kSteadyRate = 200000;  // lines a second, all producers together

// Every line of every peer: the time, then this text, then the producer and number.
constexpr std::string_view kFixedText =
    " | Error occured. |  | CDBHandler | CheckRecoveryQueues | High Severity | "
    "Queue probe failed for the recovery queue of terminal 42, producer ";
constexpr const char* kMessageFormat =
    "Queue probe failed for the recovery queue of terminal 42, producer %d line %d";

using Clock = std::chrono::steady_clock;

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Checks lines as they come, in pieces of any size: each must be the time
// ("HH : MM : SS"), the fixed text, "<producer> line <number>" and CR LF, and each
// producer's numbers must run 0, 1, 2, ... with nothing missing or repeated.
class LineChecker {
 public:
  LineChecker(int producers, int linesEach) : next_(static_cast<std::size_t>(producers), 0), linesEach_(linesEach) {}

  // Feeds bytes; `seen` is called with the producer and number of each whole line.
  void Feed(std::string_view bytes, const std::function<void(int, int)>& seen = {}) {
    std::size_t start = 0;
    if (!partial_.empty()) {
      const std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) {
        partial_.append(bytes);
        return;
      }
      partial_.append(bytes.substr(0, end + 1));
      Line(partial_, seen);
      partial_.clear();
      start = end + 1;
    }
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
      Line(bytes.substr(start, end + 1 - start), seen);
    }
    partial_.append(bytes.substr(start));
  }

  // True when every line came whole and in order; `error` tells the first fault.
  bool Finish(std::string& error) {
    if (!partial_.empty() && error_.empty()) error_ = "a torn last line: " + partial_.substr(0, 80);
    for (std::size_t p = 0; p < next_.size() && error_.empty(); ++p) {
      if (next_[p] != linesEach_) {
        error_ = "producer " + std::to_string(p) + ": " + std::to_string(next_[p]) + " of " +
                 std::to_string(linesEach_) + " lines";
      }
    }
    error = error_;
    return error_.empty();
  }

  long Lines() const { return lines_; }

 private:
  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  void Fail(std::string_view line, const char* why) {
    if (error_.empty()) error_ = std::string(why) + ": " + std::string(line.substr(0, 200));
  }

  void Line(std::string_view line, const std::function<void(int, int)>& seen) {
    ++lines_;
    if (line.size() < 14 || line[line.size() - 2] != '\r') return Fail(line, "no CR LF");
    const std::string_view time = line.substr(0, 12);
    if (!Digit(time[0]) || !Digit(time[1]) || time.substr(2, 3) != " : " || !Digit(time[5]) ||
        !Digit(time[6]) || time.substr(7, 3) != " : " || !Digit(time[10]) || !Digit(time[11])) {
      return Fail(line, "no time field");
    }
    std::string_view rest = line.substr(12, line.size() - 14);
    if (rest.substr(0, kFixedText.size()) != kFixedText) return Fail(line, "wrong text");
    rest.remove_prefix(kFixedText.size());
    int producer = -1;
    int number = -1;
    const char* end = rest.data() + rest.size();
    auto [afterProducer, e1] = std::from_chars(rest.data(), end, producer);
    if (e1 != std::errc() || std::string_view(afterProducer, static_cast<std::size_t>(end - afterProducer)).substr(0, 6) != " line ") {
      return Fail(line, "no producer");
    }
    auto [afterNumber, e2] = std::from_chars(afterProducer + 6, end, number);
    if (e2 != std::errc() || afterNumber != end) return Fail(line, "no line number");
    if (producer < 0 || producer >= static_cast<int>(next_.size())) return Fail(line, "unknown producer");
    int& expected = next_[static_cast<std::size_t>(producer)];
    if (number != expected) return Fail(line, number < expected ? "repeated or out of order" : "a line missing before");
    ++expected;
    if (seen) seen(producer, number);
  }

  std::vector<int> next_;
  int linesEach_;
  std::string partial_;
  std::string error_;
  long lines_ = 0;
};

bool CheckFile(const fs::path& path, int producers, int linesEach, std::string& error) {
  LineChecker checker(producers, linesEach);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path.string();
    return false;
  }
  std::vector<char> buffer(1 << 20);
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    checker.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return checker.Finish(error);
}

// The one file in a folder (the front end's log, named after the time).
fs::path OnlyFile(const fs::path& folder) {
  fs::path found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found = entry.path();
    ++count;
  }
  return count == 1 ? found : fs::path();
}

template <class Produce>
void RunProducers(int producers, Produce produce) {
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) threads.emplace_back(produce, p);
  for (auto& thread : threads) thread.join();
}

// One run: the seconds from the first line to the last in the file, and the file.
struct Run {
  double seconds = 0;
  fs::path file;
};

Run FrontEnd(const fs::path& folder) {
  fs::current_path(folder);
  auto frontEnd = std::make_unique<CUtilityManager>();
  m_pcUtilityManager.store(frontEnd.get());
  frontEnd->InitializeErrorLog();
  frontEnd->SetMaxLogFileSize(16000);  // one file for the whole run
  frontEnd->StartLogWriterThread();
  const auto start = Clock::now();
  RunProducers(kProducers, [](int producer) {
    ErrorReport report("CDBHandler", "CheckRecoveryQueues");
    for (int i = 0; i < kLinesEach; ++i) report.ReportFormatted(-9990, SEVERITY_HIGH, 0, kMessageFormat, producer, i);
  });
  frontEnd.reset();  // returns once every queued line is in the file
  const double seconds = Seconds(start);
  m_pcUtilityManager.store(nullptr);
  return {seconds, OnlyFile(folder / "FixLogs")};
}

Run Spdlog(const fs::path& folder, std::size_t queueSlots) {
  const fs::path file = folder / "log.txt";
  auto pool = std::make_shared<spdlog::details::thread_pool>(queueSlots, 1);
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string());
  auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool,
                                                       spdlog::async_overflow_policy::block);
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%H : %M : %S | Error occured. |  | CDBHandler | CheckRecoveryQueues | High Severity | %v",
      spdlog::pattern_time_type::local, "\r\n"));
  logger->flush_on(spdlog::level::trace);
  const auto start = Clock::now();
  RunProducers(kProducers, [&](int producer) {
    for (int i = 0; i < kLinesEach; ++i) {
      logger->info("Queue probe failed for the recovery queue of terminal 42, producer {} line {}", producer, i);
    }
  });
  logger.reset();
  pool.reset();  // its thread writes every queued line before it ends
  const double seconds = Seconds(start);
  return {seconds, file};
}

// Writes `value` in decimal at `at`; returns the end.
char* Decimal(char* at, long value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// One thread, one write(2) per line; line i is producer i % 8's line i / 8, so the file
// reads as the others do. Only the numbers change, formatted in place.
Run WriteLoop(const fs::path& folder) {
  const fs::path file = folder / "log.txt";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return {0, file};
  std::string prefix = "09 : 05 : 07";
  prefix += kFixedText;
  char line[512];
  std::memcpy(line, prefix.data(), prefix.size());
  const auto start = Clock::now();
  for (long i = 0; i < kTotal; ++i) {
    char* at = Decimal(line + prefix.size(), i % kProducers);
    std::memcpy(at, " line ", 6);
    at = Decimal(at + 6, i / kProducers);
    *at++ = '\r';
    *at++ = '\n';
    const auto size = static_cast<std::size_t>(at - line);
    if (::write(fd, line, size) != static_cast<ssize_t>(size)) break;
  }
  ::close(fd);
  return {Seconds(start), file};
}

// What a child process hands back through its pipe.
struct ChildResult {
  double seconds = 0;
  long peakKiB = 0;        // the run's peak resident memory above where it started
  double worstMs = 0;      // the steady load only
  double p99Ms = 0;
  double oversleepMs = 0;  // the worst lateness of a plain 20 us sleep meanwhile
  char error[256] = {};    // empty when the output was right
};

// Resident memory where the child's run started, and its peak since then.
long g_startKiB = 0;
long PeakKiBSinceStart() { return StatusKiB("VmHWM:") - g_startKiB; }

// Runs `work` in a child process with a fresh memory, so no run inherits another's
// pools or heap, and hands back what it filled in.
bool InChild(const std::function<void(ChildResult&)>& work, ChildResult& result) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(fds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // peak resident from here
    g_startKiB = StatusKiB("VmRSS:");
    ChildResult filled;
    work(filled);
    const bool sent = ::write(fds[1], &filled, sizeof filled) == static_cast<ssize_t>(sizeof filled);
    std::_Exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  const bool read = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SetError(ChildResult& result, const std::string& error) {
  std::snprintf(result.error, sizeof result.error, "%s", error.c_str());
}

struct Peer {
  const char* name;
  const char* label;  // in the line of each round
  std::function<Run(const fs::path&)> run;
  std::vector<double> rates;
  std::vector<double> peakMiB;
};

// The steady load: producers post at a fixed total rate; a watcher reads the log as
// it grows and takes, for each line, the time from its report to its being read back.
void SteadyLoad(const fs::path& folder, ChildResult& result) {
  fs::current_path(folder);
  auto frontEnd = std::make_unique<CUtilityManager>();
  m_pcUtilityManager.store(frontEnd.get());
  frontEnd->InitializeErrorLog();
  frontEnd->SetMaxLogFileSize(16000);
  frontEnd->StartLogWriterThread();
  const fs::path file = OnlyFile(folder / "FixLogs");
  constexpr long kSteadyTotal = static_cast<long>(kSteadyProducers) * kSteadyLinesEach;
  std::vector<std::atomic<std::int64_t>> reported(static_cast<std::size_t>(kSteadyTotal));
  std::vector<std::int64_t> delays;
  delays.reserve(static_cast<std::size_t>(kSteadyTotal));
  std::string error;

  std::thread watcher([&] {
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // its short sleeps are not stretched by 50 us
    LineChecker checker(kSteadyProducers, kSteadyLinesEach);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot open the log";
      return;
    }
    std::vector<char> buffer(1 << 20);
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (checker.Lines() < kSteadyTotal && Clock::now() < giveUp) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        continue;
      }
      const std::int64_t now = NowNanoseconds();
      checker.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), [&](int producer, int number) {
        const auto index = static_cast<std::size_t>(producer) * kSteadyLinesEach + static_cast<std::size_t>(number);
        delays.push_back(now - reported[index].load(std::memory_order_acquire));
      });
    }
    ::close(fd);
    checker.Finish(error);
  });

  // For reference: how late the machine wakes a thread that sleeps 20 us, meanwhile.
  std::atomic<bool> loading{true};
  std::int64_t oversleep = 0;
  std::thread sleeper([&] {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    while (loading.load()) {
      const std::int64_t before = NowNanoseconds();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
      oversleep = std::max(oversleep, NowNanoseconds() - before - 20000);
    }
  });

  const auto period = std::chrono::duration<double>(kSteadyProducers / kSteadyRate);
  const auto start = Clock::now();
  RunProducers(kSteadyProducers, [&](int producer) {
    ErrorReport report("CDBHandler", "CheckRecoveryQueues");
    // Producers start a share of a period apart, so the lines come evenly.
    const auto offset = period * (static_cast<double>(producer) / kSteadyProducers);
    for (int i = 0; i < kSteadyLinesEach; ++i) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(offset + period * i);
      std::this_thread::sleep_until(due);
      const auto index = static_cast<std::size_t>(producer) * kSteadyLinesEach + static_cast<std::size_t>(i);
      reported[index].store(NowNanoseconds(), std::memory_order_release);
      report.ReportFormatted(-9990, SEVERITY_HIGH, 0, kMessageFormat, producer, i);
    }
  });
  result.seconds = Seconds(start);
  loading.store(false);
  sleeper.join();
  result.oversleepMs = static_cast<double>(oversleep) / 1e6;
  watcher.join();
  frontEnd.reset();
  m_pcUtilityManager.store(nullptr);
  if (!error.empty()) return SetError(result, "steady load: " + error);
  std::sort(delays.begin(), delays.end());
  result.worstMs = static_cast<double>(delays.back()) / 1e6;
  result.p99Ms = static_cast<double>(delays[delays.size() * 99 / 100]) / 1e6;
}

struct Summary {
  double median, min, max;
};

Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "tarven-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path previous = fs::current_path();
  std::printf("load average at the start: %s\n", LoadAverage().c_str());
  std::printf("%ld lines from %d threads (one thread for the write loop), flushed per line; "
              "%d interleaved rounds\n", kTotal, kProducers, kRounds);

  std::vector<Peer> peers = {
      {"front end (CUtilityManager::LogError)", "front end", FrontEnd, {}, {}},
      {"spdlog async, default queue (8,192)", "spdlog 8192", [](const fs::path& f) { return Spdlog(f, kSpdlogDefaultQueue); }, {}, {}},
      {"spdlog async, queue of every line", "spdlog all", [](const fs::path& f) { return Spdlog(f, static_cast<std::size_t>(kTotal)); }, {}, {}},
      {"write(2) per line, one thread", "write(2)", WriteLoop, {}, {}},
  };
  bool allRight = true;
  std::vector<double> worst, p99, oversleep;
  for (int round = 0; round < kRounds; ++round) {
    std::printf("round %d:", round + 1);
    for (std::size_t k = 0; k < peers.size(); ++k) {
      Peer& peer = peers[(k + static_cast<std::size_t>(round)) % peers.size()];
      const fs::path folder = root / ("run-" + std::to_string(round) + "-" + std::to_string(k));
      fs::create_directories(folder);
      ChildResult result;
      const bool ran = InChild([&](ChildResult& filled) {
        const Run run = peer.run(folder);
        filled.seconds = run.seconds;
        filled.peakKiB = PeakKiBSinceStart();  // before the check reads the file
        std::string error;
        if (!CheckFile(run.file, kProducers, kLinesEach, error)) SetError(filled, error);
      }, result);
      fs::current_path(previous);
      if (!ran || result.error[0] != '\0' || result.seconds <= 0) {
        std::printf("\n  %s: WRONG OUTPUT: %s\n", peer.name, ran ? result.error : "the run failed");
        allRight = false;
      } else {
        peer.rates.push_back(static_cast<double>(kTotal) / result.seconds);
        peer.peakMiB.push_back(static_cast<double>(result.peakKiB) / 1024.0);
        std::printf("  %s %.2f s", peer.label, result.seconds);
      }
      fs::remove_all(folder);
    }
    const fs::path folder = root / ("steady-" + std::to_string(round));
    fs::create_directories(folder);
    ChildResult steady;
    const bool ran = InChild([&](ChildResult& filled) { SteadyLoad(folder, filled); }, steady);
    fs::current_path(previous);
    fs::remove_all(folder);
    if (!ran || steady.error[0] != '\0') {
      std::printf("\n  steady load: WRONG OUTPUT: %s\n", ran ? steady.error : "the run failed");
      allRight = false;
    } else {
      worst.push_back(steady.worstMs);
      p99.push_back(steady.p99Ms);
      oversleep.push_back(steady.oversleepMs);
      std::printf("  steady load worst %.2f ms (a 20 us sleep woke up to %.2f ms late)\n",
                  steady.worstMs, steady.oversleepMs);
    }
    std::fflush(stdout);
  }
  fs::remove_all(root);

  std::printf("\n%-40s %12s %12s %12s %14s\n", "lines/s (median of rounds)", "median", "min", "max",
              "peak MiB (med)");
  for (const Peer& peer : peers) {
    if (peer.rates.empty()) continue;
    const Summary rate = Summarise(peer.rates);
    std::printf("%-40s %12.0f %12.0f %12.0f %14.0f\n", peer.name, rate.median, rate.min, rate.max,
                Summarise(peer.peakMiB).median);
  }
  auto median = [&](std::size_t k) { return peers[k].rates.empty() ? 0.0 : Summarise(peers[k].rates).median; };
  if (median(1) > 0 && median(2) > 0 && median(3) > 0) {
    std::printf("front end / write(2) loop:               %.2fx (target >= 1.5x)\n", median(0) / median(3));
    std::printf("front end / spdlog, queue of every line: %.2fx (target >= 1.5x)\n", median(0) / median(2));
    std::printf("front end / spdlog, default queue:       %.2fx\n", median(0) / median(1));
  }
  if (!worst.empty()) {
    const Summary w = Summarise(worst);
    const Summary p = Summarise(p99);
    std::printf("steady load, %.0f lines/s from %d threads, %d lines: report to file worst %.2f ms "
                "(min %.2f, max %.2f; target < 5 ms), 99th percentile %.2f ms\n",
                kSteadyRate, kSteadyProducers, kSteadyProducers * kSteadyLinesEach, w.median, w.min,
                w.max, p.median);
    std::printf("  meanwhile a plain 20 us sleep woke up to %.2f ms late (median of rounds): the "
                "machine's own share of the worst time\n", Summarise(oversleep).median);
  }
  std::printf("every line present, whole and in order: %s\n", allRight ? "yes" : "NO");
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return allRight ? 0 : 1;
}
