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
// read nor overwritten; such problems, and a file that other users may open, are
// kept for the caller to report (TakeProblems).
//
// Any thread may call; each call is one whole transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/RegistryContents.h"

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

  // The whole store; a missing file is an empty store. Null when unreadable.
  std::shared_ptr<const RegistryContents> Read() const;
  // Reads, applies `change` and writes the result when `change` returns true.
  // False when the store cannot be read or written, or the change declines.
  bool Update(const std::function<bool(RegistryContents&)>& change) const;

  // Problems found with the store's files since the last call, each a sentence that
  // names the file. Each problem of one file (as it is) is handed out once per process.
  std::vector<std::string> TakeProblems() const;

  const std::string& Path() const { return path_; }

 private:
  // The contents of the file now: the kept ones while it is unchanged. With
  // `forChange` the caller gets contents of its own to change.
  std::shared_ptr<RegistryContents> Load(bool forChange) const;
  void NoteProblem(const std::string& text, const RegistryFileIdentity& identity) const;

  std::string path_;
  mutable std::mutex mutex_;
  // Under mutex_: the last contents read or written (null for a file that is not a
  // store) and the file they belong to; `cachedValid_` false when nothing is kept.
  mutable bool cachedValid_ = false;
  mutable RegistryFileIdentity cachedIdentity_;
  mutable std::shared_ptr<RegistryContents> cached_;
  mutable std::string cachedProblem_;
  mutable std::vector<std::string> problems_;
};
