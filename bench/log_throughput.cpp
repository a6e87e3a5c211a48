// Lines per second through the logging front end, flushed per line, against
// spdlog's asynchronous file logger (flush per line) and a plain write(2) loop.
// Every line must be in the file at the end of each run.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "foundation/CUtilityManager.h"
#include "foundation/ErrorReport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProducers = 8;
constexpr int kLinesEach = 200000;
constexpr long kTotal = static_cast<long>(kProducers) * kLinesEach;
constexpr const char* kMessage = "Queue probe failed for the recovery queue of terminal 42.";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long CountLines(const fs::path& folder) {
  long lines = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++lines;
  }
  return lines;
}

template <class Produce>
void RunProducers(Produce produce) {
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) producers.emplace_back(produce);
  for (auto& producer : producers) producer.join();
}

double FrontEnd(const fs::path& root) {
  fs::create_directories(root / "front-end");
  fs::current_path(root / "front-end");
  auto frontEnd = std::make_unique<CUtilityManager>();
  m_pcUtilityManager.store(frontEnd.get());
  frontEnd->InitializeErrorLog();
  frontEnd->SetMaxLogFileSize(16000);  // one file for the whole run
  frontEnd->StartLogWriterThread();
  const auto start = Clock::now();
  RunProducers([] {
    ErrorReport report("CDBHandler", "CheckRecoveryQueues");
    for (int i = 0; i < kLinesEach; ++i) report.Report(-9990, SEVERITY_HIGH, kMessage);
  });
  frontEnd.reset();  // returns once every queued line is in the file
  const double seconds = Seconds(start);
  m_pcUtilityManager.store(nullptr);
  const long lines = CountLines(root / "front-end" / "FixLogs");
  if (lines != kTotal) std::printf("front end: %ld of %ld lines in the file!\n", lines, kTotal);
  return seconds;
}

// The front end's line, preformatted, for the two peers.
std::string SampleLine() {
  return std::string("09 : 05 : 07 | Error occured. |  | CDBHandler | CheckRecoveryQueues | "
                     "High Severity | ") +
         kMessage;
}

double Spdlog(const fs::path& root) {
  const fs::path file = root / "spdlog" / "log.txt";
  fs::create_directories(file.parent_path());
  spdlog::init_thread_pool(8192, 1);
  auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("bench", file.string());
  logger->set_pattern("%v");
  logger->flush_on(spdlog::level::trace);
  const std::string line = SampleLine();
  const auto start = Clock::now();
  RunProducers([&] {
    for (int i = 0; i < kLinesEach; ++i) logger->info(line);
  });
  logger.reset();
  spdlog::shutdown();  // drains the queue into the file
  const double seconds = Seconds(start);
  const long lines = CountLines(file.parent_path());
  if (lines != kTotal) std::printf("spdlog: %ld of %ld lines in the file!\n", lines, kTotal);
  return seconds;
}

double WriteLoop(const fs::path& root) {
  const fs::path file = root / "write" / "log.txt";
  fs::create_directories(file.parent_path());
  const std::string line = SampleLine() + "\r\n";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const auto start = Clock::now();
  for (long i = 0; i < kTotal; ++i) {
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
  }
  ::close(fd);
  const double seconds = Seconds(start);
  const long lines = CountLines(file.parent_path());
  if (lines != kTotal) std::printf("write loop: %ld of %ld lines in the file!\n", lines, kTotal);
  return seconds;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "tarven-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path previous = fs::current_path();

  const double ours = FrontEnd(root);
  fs::current_path(previous);
  const double spd = Spdlog(root);
  const double loop = WriteLoop(root);
  fs::remove_all(root);

  auto rate = [](double seconds) { return seconds > 0 ? kTotal / seconds : 0.0; };
  std::printf("%ld lines from %d threads, flushed per line\n", kTotal, kProducers);
  std::printf("front end (CUtilityManager::LogError): %12.0f lines/s\n", rate(ours));
  std::printf("spdlog async file logger:              %12.0f lines/s\n", rate(spd));
  std::printf("write(2) loop, one thread:             %12.0f lines/s\n", rate(loop));
  std::printf("front end / spdlog:      %.2fx (target >= 1.0x)\n", spd / ours);
  std::printf("front end / write loop:  %.2fx (target >= 0.7x)\n", loop / ours);
  return 0;
}
