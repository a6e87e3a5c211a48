// A folder the program keeps its own files in, opened only when it is a real folder
// (no symbolic link is followed to it) of the user the program runs as: a folder
// planted by someone else, or a link to one, could turn the program's writes
// elsewhere. OpenOwnFolder makes only async-signal-safe calls, for the crash handler.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

enum class FolderFault {
  kNone,
  kCannotOpen,     // `error` says why
  kLink,           // a symbolic link in the folder's place
  kNotFolder,      // something else in its place
  kCannotExamine,  // `error` says why
  kOtherUser,      // a folder of another user
};

struct FolderCheck {
  int fd = -1;  // the open folder when `fault` is kNone, else -1
  FolderFault fault = FolderFault::kNone;
  int error = 0;
  mode_t mode = 0;  // the folder's mode, when it was examined
  // Group or others may add, remove or replace names in it.
  bool WritableByOthers() const { return (mode & 022) != 0; }
};

// Opens `path` (no trailing '/') as a folder of this user; the caller closes `fd`.
FolderCheck OpenOwnFolder(const char* path);

// A folder of this user that group and others cannot write, open for as long as the
// object lives: OpenOwnFolder, and the write bits of group and others taken away
// from a folder that has them.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Opens the folder at `path` (a trailing '/' is ignored), closing any folder open
  // before; false when it cannot, or when it refuses what it found (see Refusal).
  bool Open(const std::string& path);
  void Close();
  // The open folder's descriptor, -1 when none is open.
  int Descriptor() const { return fd_; }
  // Why the last Open refused what it found ("it is a symbolic link"), or empty.
  std::string_view Refusal() const { return refusal_; }
  // The error number of the last failed Open, 0 when it did not fail.
  int LastError() const { return lastError_; }

 private:
  int fd_ = -1;
  int lastError_ = 0;
  std::string_view refusal_;
};
