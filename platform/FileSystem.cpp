#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

const int kErrorAlreadyExists = EEXIST;

int CurrentDirectory(std::string& path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return errno;
  path = buffer;
  return 0;
}

int MakeDirectory(const std::string& path) {
  // Readable by all, writable by the owner alone whatever the umask: a name planted
  // in the folder by someone else could turn the gateway's writes elsewhere.
  if (mkdir(path.c_str(), 0755) == 0) return 0;
  return errno;
}
