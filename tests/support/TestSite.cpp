/*
 * Gives a test its own files, current directory and clock, and takes the folder, the directory
 * change and the clock source back in the destructors. ScopedWorkingDirectory builds on
 * TemporaryFolder, while FixedClock keeps its time in one process-wide number, so two of them
 * alive at once would share it. The file helpers work on raw bytes, so CR LF pairs stay as they
 * are on disk.
 */
#include "tests/support/TestSite.h"

#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/Clock.h"

namespace fs = std::filesystem;

namespace {
std::atomic<std::int64_t> g_fixedMilliseconds{0};
std::int64_t FixedSource() { return g_fixedMilliseconds.load(); }
}  // namespace

TemporaryFolder::TemporaryFolder(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / ("tarven-" + tag + "-XXXXXX")).string();
  // mkdtemp writes the final name over the X's in place, so path_ can be set only after it
  // succeeds.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

// previous_ is declared before folder_, so it is read first, and the new folder exists before the
// body enters it.
ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(fs::current_path()) {
  fs::current_path(folder_.Path());
}

// The folder itself goes after this body, once the directory has been left.
ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

FixedClock::FixedClock(int year, int month, int day, int hour, int minute, int second) {
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm reads the parts as UTC: 1970-01-02 00:00:00 gives 86400 s, stored as 86400000. The time
  // is stored before the source is installed, so no reader gets an older value.
  g_fixedMilliseconds.store(static_cast<std::int64_t>(timegm(&parts)) * 1000);
  SetClockSource(&FixedSource);
}

FixedClock::~FixedClock() { SetClockSource(nullptr); }

void FixedClock::Advance(std::int64_t seconds) { g_fixedMilliseconds.fetch_add(seconds * 1000); }

std::int64_t FixedClock::Seconds() const { return g_fixedMilliseconds.load() / 1000; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string, just as an empty file does.
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> ReadCrLfLines(const fs::path& path) {
  const std::string content = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  // For "a\r\nb" the first end is 1 and start moves to 3, leaving "b" for the check below. A lone
  // line feed stays inside its line.
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(content.substr(start, end - start));
  }
  if (start < content.size()) lines.push_back(content.substr(start));
  return lines;
}

std::vector<fs::path> FilesIn(const fs::path& directory) {
  std::vector<fs::path> files;
  // A missing directory counts as empty; directory_iterator would throw on it.
  if (!fs::exists(directory)) return files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // directory_iterator promises no order, so sorting keeps the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void WriteStartupConfig() {
  WriteFile("StartupConfig.xml",
            "<?xml version=\"1.0\"?>\n<Startup><StartupAppConfig>\n"
            "<Entry name=\"XMLENCRYPTION\" data=\"No\"/>\n"
            "<Entry name=\"MESSAGESFILENAMEKRV\" data=\"ApplicationConfig.xml\"/>\n"
            "<Entry name=\"CONFIGFILENAME\" data=\"DatabaseConfig.xml\"/>\n"
            "<Entry name=\"VERSION\" data=\"4.2.17\"/>\n"
            "<Entry name=\"VXNAME\" data=\"TARVEN Gateway North\"/>\n"
            "</StartupAppConfig></Startup>\n");
}
