// Helpers for tests that touch files and time: a temporary folder and a temporary
// working directory that are removed afterwards, a fixed and steppable clock in UTC, and file readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder "tarven-<tag>-XXXXXX" in the temporary directory, removed with all
// it holds when this goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& tag);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a fresh temporary directory the current directory for its lifetime.
class ScopedWorkingDirectory {
 public:
  ScopedWorkingDirectory();
  ~ScopedWorkingDirectory();
  const std::filesystem::path& Path() const { return folder_.Path(); }

 private:
  std::filesystem::path previous_;
  TemporaryFolder folder_{"test"};
};

// Fixes the clock (TZ=UTC) at a moment given in UTC; restores the system clock after.
class FixedClock {
 public:
  FixedClock(int year, int month, int day, int hour, int minute, int second);
  ~FixedClock();
  void Advance(std::int64_t seconds);
  std::int64_t Seconds() const;
};

std::string ReadFile(const std::filesystem::path& path);
// Writes `text` as the whole file, bytes as given.
void WriteFile(const std::filesystem::path& path, const std::string& text);
// The start-up file of a whole site in the current directory: XML encryption off,
// "ApplicationConfig.xml" and "DatabaseConfig.xml" named, version "4.2.17" and the
// name "TARVEN Gateway North".
void WriteStartupConfig();
// The lines of a file split at CR LF; the text after the last CR LF is the last entry
// only when it is not empty.
std::vector<std::string> ReadCrLfLines(const std::filesystem::path& path);
// The regular files of a directory, sorted by name.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory);
