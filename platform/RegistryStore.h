// RegistryStore: the file that stands in for the system registry. One text file
// (platform/RegistryText.h) holds every key and its values, read into contents
// indexed by name (platform/RegistryContents.h) in time linear in its size. The
// file's path is $TARVEN_REGISTRY_FILE, or else
// $XDG_CONFIG_HOME/TarvenGateway/registry (~/.config/... without XDG_CONFIG_HOME).
//
// Every change rewrites the file atomically: a new temporary file of a name of its
// own ("<store>.tmp.<pid>.<random>", made O_EXCL, never through a link, mode 0600),
// then rename; temporaries left by processes that ended are removed on the way. An
// advisory lock on "<store>.lock" serialises writers across processes; the lock is
// taken only as a regular file of this user, never through a link.
//
// The store keeps the last contents it read or wrote, and while the file is the same
// (device, inode, size and times) it uses them instead of reading the file again. A
// file that is a link, not a regular file, or not in the store's format is neither
// read nor overwritten; such problems, and a file that other users may write, are
// kept for the caller to report (TakeProblems).
//
// Any thread may call; each call is one whole transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/RegistryContents.h"

struct stat;

// What a store file is, as far as telling whether it changed goes.
struct RegistryFileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified = 0;  // nanoseconds
  std::int64_t changed = 0;   // nanoseconds
  bool operator==(const RegistryFileIdentity&) const = default;
};

class RegistryStore {
 public:
  // The path named by the environment, or the default under the user's configuration.
  static std::string DefaultPath();

  explicit RegistryStore(std::string path = DefaultPath());
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // Calls `visit` with the whole store (a missing file is an empty store), under a
  // lock that keeps changes by other threads of this process out until it returns.
  // False, without a visit, when the store cannot be read.
  bool Read(const std::function<void(const RegistryContents&)>& visit) const;
  // Reads, applies `change` and writes the result when `change` returns true.
  // False when the store cannot be read or written, or the change declines.
  bool Update(const std::function<bool(RegistryContents&)>& change) const;

  // Problems found with the store's files since the last call, each a sentence that
  // names the file. Each problem of one file (as it is) is handed out once per process.
  std::vector<std::string> TakeProblems() const;

  const std::string& Path() const { return path_; }

 private:
  enum class FileState { kMissing, kRefused, kOpen };
  // Opens the store's file for reading into `fd` and `info`; a link or a file that is
  // not regular is refused, and noted.
  FileState OpenFile(int& fd, struct stat& info) const;
  // The open file's contents; null when it is not a store (noted) or, with
  // `readable` false, when it cannot be read.
  std::unique_ptr<RegistryContents> Parse(int fd, const struct stat& info, bool& readable) const;
  // Keeps the contents (null: the file is not a store) of the file as it is.
  void Keep(const RegistryFileIdentity& identity, std::unique_ptr<RegistryContents> contents) const;
  void NoteProblem(const std::string& text, const RegistryFileIdentity& identity) const;
  void NoteLockProblem(const char* problem) const;

  std::string path_;
  // What was last read or written, and the file it belongs to; `cachedValid_` false
  // when nothing is kept.
  mutable std::shared_mutex cacheLock_;
  mutable bool cachedValid_ = false;
  mutable RegistryFileIdentity cachedIdentity_;
  mutable std::unique_ptr<RegistryContents> cached_;
  mutable std::mutex problemsLock_;
  mutable std::vector<std::string> problems_;
};
