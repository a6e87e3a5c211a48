/*
 * Keeps the registry in one text file that several processes may read and change. Read takes a
 * shared lock on a separate lock file, Update an exclusive one; Update writes the whole contents
 * to a temporary file and renames it over the store, so the lock cannot sit on the store's file
 * itself, which is replaced each time. Parsed contents are cached with the identity of the file
 * they came from and used only while that identity matches. Files that are refused are left as
 * they are, and the reason is collected for TakeProblems.
 */
#include "platform/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <shared_mutex>

#include "platform/RegistryText.h"

namespace {

// Keys without values hold nothing worth a warning about the file's mode.
bool HoldsValues(const RegistryContents& contents) {
  for (const RegistryKey& key : contents.Keys()) {
    if (!key.Values().empty()) return true;
  }
  return false;
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Stands for one state of one file. A rename brings another inode, and the change time moves even
// when a writer sets the modification time back.
RegistryFileIdentity IdentityOf(const struct stat& info) {
  RegistryFileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified = Nanoseconds(info.st_mtim);
  identity.changed = Nanoseconds(info.st_ctim);
  return identity;
}

// lstat describes a link itself and not its target; a name that cannot be examined gives the
// default identity.
RegistryFileIdentity IdentityOfName(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? IdentityOf(info) : RegistryFileIdentity{};
}

// Closes a descriptor when its scope ends.
class FileDescriptor {
 public:
  // A negative descriptor is accepted and never closed, so the result of a failed open can be
  // passed straight in.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; false when the close reports an error.
  bool Close() {
    const int fd = fd_;
    // Given up before the close, so the destructor does not close the same number again, which
    // might belong to another file by then.
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Creates the folders above the store's file (mode 0700) when missing.
void MakeParents(const std::string& path) {
  // The search starts at 1 to pass over the root: "/a/b/registry" makes "/a" and then "/a/b".
  // Results are ignored, since existing folders fail with EEXIST and a folder that is really
  // missing shows when the lock file cannot be opened.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

// write may take only part of the text, so it goes on from where the last call stopped.
bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The hint only reserves memory; reading goes on to the end of the file, whatever its size was
// when examined.
bool ReadAll(int fd, std::size_t sizeHint, std::string& text) {
  text.clear();
  text.reserve(sizeHint);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// "registry" gives ".", "/registry" gives "/" and "/a/registry" gives "/a".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Letters and digits from the system's random source (the clock when it has none).
std::string RandomSuffix() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[10] = {};
  // A short result counts as a failure too, and then all the bytes are replaced.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>((now.tv_nsec >> (i * 3)) ^ (i * 37));
    }
  }
  std::string suffix;
  // sizeof counts the terminating zero, hence the - 1.
  for (const unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

// A new temporary file beside the store, of a name no one else has; -1 on failure.
int MakeTemporary(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".tmp." + std::to_string(getpid()) + "." + RandomSuffix();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try; any other error would come back with each
    // new name.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process id in "<store>.tmp.<pid>" or "<store>.tmp.<pid>.<suffix>"; 0 for any
// other name.
pid_t TemporaryOwner(std::string_view name, std::string_view prefix) {
  // With the prefix "registry.tmp.", "registry.tmp.42" and "registry.tmp.42.aB3" give 42, while
  // "registry.tmp.42." and "registry.tmp.x" give 0.
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dot = name.find('.');
  const std::string_view digits = name.substr(0, dot);
  if (digits.empty() || digits.size() > 10 ||
      (dot != std::string_view::npos && dot + 1 == name.size())) {
    return 0;
  }
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The whole part must be digits and fit a pid_t; an overflow arrives here as an error. Zero and
  // negative ids are refused because kill would take them for process groups.
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return 0;
  return pid;
}

// Removes the temporaries that writers which ended left beside the store. Called
// under the exclusive lock, so no temporary of this process is being written.
void RemoveStaleTemporaries(const std::string& path) {
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* entries = fdopendir(folder);
  if (entries == nullptr) {
    // fdopendir has not taken the descriptor over when it fails; after a success closedir closes
    // it.
    close(folder);
    return;
  }
  const std::string prefix = BaseNameOf(path) + ".tmp.";
  while (const dirent* entry = readdir(entries)) {
    const pid_t owner = TemporaryOwner(entry->d_name, prefix);
    if (owner == 0) continue;
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it gone:
    // EPERM means that it runs as another user. Files with this process's own id are leftovers
    // too, given the lock.
    if (owner != getpid() && !(kill(owner, 0) != 0 && errno == ESRCH)) continue;  // still running
    struct stat info {};
    if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    unlinkat(folder, entry->d_name, 0);
  }
  closedir(entries);
}

// Holds an advisory lock on "<store>.lock" for its lifetime. The lock file is
// taken only as a regular file of this user, never through a link.
class StoreLock {
 public:
  // Each object opens the lock file itself, and flock belongs to that opening, so two threads of
  // one process exclude each other just as two processes do. O_NONBLOCK affects only the open; the
  // flock below waits until the lock is granted.
  StoreLock(const std::string& lockPath, bool exclusive) {
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      if (errno == ELOOP) problem_ = " is a symbolic link";
      if (errno == EISDIR) problem_ = " is not a regular file of this user";
      return;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
      problem_ = " is not a regular file of this user";
      close(fd_);
      fd_ = -1;
      return;
    }
    // A signal may interrupt the wait, which then starts again.
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Why a lock file that is there was refused; empty otherwise.
  const char* Problem() const { return problem_; }

 private:
  int fd_ = -1;
  const char* problem_ = "";
};

// The mask leaves three octal digits, so 0100664 is shown as "0664".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "0%03o", static_cast<unsigned>(mode & 0777));
  return text;
}

}  // namespace

// A file named outright in the environment wins and is used as given. XDG_CONFIG_HOME counts only
// when absolute; otherwise ".config" under HOME is used, and without HOME the current folder.
std::string RegistryStore::DefaultPath() {
  if (const char* named = std::getenv("TARVEN_REGISTRY_FILE"); named != nullptr && *named != '\0') {
    return named;
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/TarvenGateway/registry";
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

void RegistryStore::NoteProblem(const std::string& text,
                                const RegistryFileIdentity& identity) const {
  // Once per process for each problem of each file as it is.
  static std::mutex noted;
  static std::set<std::string> seen;
  // The tag joins the text with the file's identity, so the same complaint is noted again once the
  // file has changed. The set is shared by all stores of the process, so only the store that meets
  // a problem first reports it.
  std::string tag = text;
  for (const std::int64_t part :
       {static_cast<std::int64_t>(identity.device), static_cast<std::int64_t>(identity.inode),
        identity.size, identity.modified, identity.changed}) {
    tag += '|' + std::to_string(part);
  }
  {
    const std::lock_guard<std::mutex> guard(noted);
    if (!seen.insert(tag).second) return;
  }
  const std::lock_guard<std::mutex> guard(problemsLock_);
  problems_.push_back(text);
}

std::vector<std::string> RegistryStore::TakeProblems() const {
  const std::lock_guard<std::mutex> guard(problemsLock_);
  std::vector<std::string> taken;
  // The swap hands over the list and leaves an empty one, so each problem is taken once.
  taken.swap(problems_);
  return taken;
}

RegistryStore::FileState RegistryStore::OpenFile(int& fd, struct stat& info) const {
  // Not blocking: a FIFO planted here is refused below, not waited on.
  fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileState::kMissing;
    if (errno == ELOOP) {
      NoteProblem("The registry file " + path_ +
                      " is a symbolic link; it is neither followed nor replaced.",
                  IdentityOfName(path_));
    }
    return FileState::kRefused;
  }
  // On this refusal and the next the descriptor stays open in `fd`; the caller closes it, which is
  // why Read and Update wrap it before they look at the state.
  if (fstat(fd, &info) != 0) return FileState::kRefused;
  if (!S_ISREG(info.st_mode)) {
    NoteProblem(
        "The registry file " + path_ + " is not a regular file; it is neither read nor replaced.",
        IdentityOf(info));
    return FileState::kRefused;
  }
  return FileState::kOpen;
}

// A null result has two meanings. With `readable` false the read itself failed, which may pass, so
// callers do not cache it; with `readable` true the text is malformed, which holds for as long as
// the file is unchanged.
std::unique_ptr<RegistryContents> RegistryStore::Parse(int fd, const struct stat& info,
                                                       bool& readable) const {
  std::string text;
  readable = ReadAll(fd, static_cast<std::size_t>(info.st_size), text);
  if (!readable) return nullptr;
  auto contents = std::make_unique<RegistryContents>();
  const std::string file = "The registry file " + path_;
  std::size_t badLine = 0;
  if (!ParseRegistryText(text, *contents, badLine)) {
    NoteProblem(file + " is not in the registry's format (line " + std::to_string(badLine) +
                    "); it is neither read nor replaced.",
                IdentityOf(info));
    return nullptr;
  }
  // Others who may write it may point the agent link elsewhere.
  if ((info.st_mode & 022) != 0 && HoldsValues(*contents)) {
    NoteProblem(file + " has mode " + ModeText(info.st_mode) +
                    ", writable by other users; it is written with mode 0600 when next changed.",
                IdentityOf(info));
  }
  return contents;
}

// Null contents are kept as well: they record that the file of this identity is malformed, so it
// is not parsed again until it changes.
void RegistryStore::Keep(const RegistryFileIdentity& identity,
                         std::unique_ptr<RegistryContents> contents) const {
  const std::unique_lock<std::shared_mutex> guard(cacheLock_);
  cachedValid_ = true;
  cachedIdentity_ = identity;
  cached_ = std::move(contents);
}

void RegistryStore::NoteLockProblem(const char* problem) const {
  if (*problem == '\0') return;
  NoteProblem("The registry lock file " + path_ + ".lock" + problem +
                  "; the registry is not changed while it is there.",
              IdentityOfName(path_ + ".lock"));
}

// Serves `visit` from the cache when the file is unchanged and otherwise parses it. The contents
// are only lent for the call. `visit` must not call Update on the same store, which would wait for
// the lock held here.
bool RegistryStore::Read(const std::function<void(const RegistryContents&)>& visit) const {
  const StoreLock lock(path_ + ".lock", /*exclusive=*/false);
  NoteLockProblem(lock.Problem());
  // Without a lock file (a read-only folder) the rename still keeps reads whole.
  int raw = -1;
  struct stat info {};
  const FileState state = OpenFile(raw, info);
  const FileDescriptor fd(raw);
  if (state == FileState::kMissing) {
    visit(RegistryContents());  // no file yet: an empty store
    return true;
  }
  if (state == FileState::kRefused) return false;
  const RegistryFileIdentity identity = IdentityOf(info);
  {
    // Held during the visit, so that no Update can move the cached contents away beneath it;
    // readers share it.
    const std::shared_lock<std::shared_mutex> guard(cacheLock_);
    if (cachedValid_ && cachedIdentity_ == identity) {
      if (!cached_) return false;
      visit(*cached_);
      return true;
    }
  }
  bool readable = true;
  std::unique_ptr<RegistryContents> contents = Parse(fd.Get(), info, readable);
  if (!readable) return false;
  const bool found = contents != nullptr;
  // Visited before Keep, which takes the contents over.
  if (found) visit(*contents);
  Keep(identity, std::move(contents));
  return found;
}

// Changes the contents under the exclusive lock, from reading the file to renaming the new one, so
// no other Update can slip in between and be lost. When `change` returns false nothing is written.
bool RegistryStore::Update(const std::function<bool(RegistryContents&)>& change) const {
  MakeParents(path_);
  const StoreLock lock(path_ + ".lock", /*exclusive=*/true);
  NoteLockProblem(lock.Problem());
  if (!lock.Held()) return false;

  std::unique_ptr<RegistryContents> contents;
  int raw = -1;
  struct stat info {};
  const FileState state = OpenFile(raw, info);
  FileDescriptor current(raw);
  if (state == FileState::kRefused) return false;
  if (state == FileState::kMissing) {
    contents = std::make_unique<RegistryContents>();
  } else {
    const RegistryFileIdentity identity = IdentityOf(info);
    {
      // Taken out for the change: meanwhile readers read the file themselves.
      const std::unique_lock<std::shared_mutex> guard(cacheLock_);
      if (cachedValid_ && cachedIdentity_ == identity) {
        if (!cached_) return false;
        contents = std::move(cached_);
        // Marked invalid because `change` may alter the contents and then give up, or the write
        // may fail; the next Read then parses the file, which still holds the old state.
        cachedValid_ = false;
      }
    }
    if (!contents) {
      bool readable = true;
      contents = Parse(current.Get(), info, readable);
      if (!contents) {
        // Remembers a malformed file, but not a failed read, which may succeed next time.
        if (readable) Keep(identity, nullptr);
        return false;
      }
    }
  }
  current.Close();
  if (!change(*contents)) return false;

  RemoveStaleTemporaries(path_);
  std::string temporary;
  FileDescriptor fd(MakeTemporary(path_, temporary));
  if (fd.Get() < 0) return false;
  // Exactly 0600, whatever the umask: the store holds logons.
  const bool written = fchmod(fd.Get(), 0600) == 0 &&
                       WriteAll(fd.Get(), FormatRegistryText(*contents)) && fsync(fd.Get()) == 0;
  // The temporary is complete and synced before it takes the store's name, so a reader opens
  // either the old file or the new one, never a part. On failure the old file stays as it was.
  if (!written || rename(temporary.c_str(), path_.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // The renamed file, as the next read will see it.
  struct stat renamed {};
  // Examined after the rename, which can itself move the change time; an identity taken earlier
  // might not match at the next Read. The open descriptor still leads to the renamed file.
  const bool known = fstat(fd.Get(), &renamed) == 0;
  // Without a sure identity the contents are not cached; the store is already replaced, so the
  // update still counts as done and the next Read parses the file.
  if (fd.Close() && known) Keep(IdentityOf(renamed), std::move(contents));
  return true;
}
