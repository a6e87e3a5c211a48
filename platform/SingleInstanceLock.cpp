/*
 * Takes an flock on a per-user file and keeps the descriptor open as the hold on it. The lock, not
 * the file's existence, tells whether the name is in use: the file stays in place on release, so a
 * leftover one blocks nobody. Until flock is tried the outcome stays Failed.
 */
#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Without '/' and '.' a name cannot lead out of its folder, and 200 characters leave room for the
// user id and ".lock" within the usual limit of 255.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string SingleInstanceLock::PathFor(const std::string& name) {
  if (!IsPlainName(name)) return {};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + name + ".lock";
  // /tmp is shared by every user: the user id keeps the names apart.
  return "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  const std::string path = PathFor(name);
  if (path.empty()) return;
  // O_NOFOLLOW: a link planted under the name is never followed.
  m_iFd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_iFd < 0) return;
  struct stat info {};
  if (fstat(m_iFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
    Release();
    return;
  }
  if (flock(m_iFd, LOCK_EX | LOCK_NB) == 0) {
    m_eOutcome = Outcome::Acquired;
    return;
  }
  // errno is read before Release, whose close may change it.
  m_eOutcome = errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
  Release();
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

void SingleInstanceLock::Release() {
  if (m_iFd < 0) return;
  close(m_iFd);
  m_iFd = -1;
}
