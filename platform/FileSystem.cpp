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
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  return errno;
}
