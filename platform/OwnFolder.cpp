/*
 * Opens a folder by path and then judges it through the descriptor, so owner and mode belong to
 * the folder that was opened, even if the name leads elsewhere later. OpenOwnFolder reports a
 * fault or hands over the descriptor; PrivateFolder::Open turns that into refusal text and an
 * error number, tightens the mode and owns the descriptor until Close.
 */
#include "platform/OwnFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderCheck OpenOwnFolder(const char* path) {
  FolderCheck check;
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    check.error = errno;
    check.fault = FolderFault::kCannotOpen;
    // A link fails with ELOOP or, O_DIRECTORY checked first, ENOTDIR.
    if (check.error == ELOOP || check.error == ENOTDIR) {
      struct stat entry {};
      const bool link = lstat(path, &entry) == 0 && S_ISLNK(entry.st_mode);
      check.fault = link ? FolderFault::kLink : FolderFault::kNotFolder;
    }
    return check;
  }
  struct stat status {};
  if (fstat(folder, &status) != 0) {
    check.error = errno;
    check.fault = FolderFault::kCannotExamine;
  } else if (status.st_uid != geteuid()) {
    check.fault = FolderFault::kOtherUser;
  }
  check.mode = status.st_mode;
  if (check.fault != FolderFault::kNone) {
    close(folder);
    return check;
  }
  check.fd = folder;
  return check;
}

PrivateFolder::~PrivateFolder() { Close(); }

void PrivateFolder::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

bool PrivateFolder::Open(const std::string& path) {
  Close();
  refusal_ = {};
  lastError_ = 0;
  std::string name = path;
  // With a trailing '/' a link would be followed.
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const FolderCheck check = OpenOwnFolder(name.c_str());
  // A folder of another user leaves no error number, so EPERM stands in and LastError is nonzero
  // after every failed Open.
  lastError_ = check.fault == FolderFault::kNone ? 0 : (check.error != 0 ? check.error : EPERM);
  switch (check.fault) {
    case FolderFault::kNone: break;
    case FolderFault::kLink: refusal_ = "it is a symbolic link"; return false;
    case FolderFault::kNotFolder: refusal_ = "it is not a folder"; return false;
    case FolderFault::kOtherUser: refusal_ = "it is owned by another user"; return false;
    case FolderFault::kCannotOpen:
    case FolderFault::kCannotExamine: return false;
  }
  fd_ = check.fd;
  // The mask keeps the other mode bits, the sticky bit included: 01777 becomes 01755.
  if (!check.WritableByOthers()) return true;
  // Ours, but open to others (an earlier build made it so under umask 000).
  if (fchmod(fd_, check.mode & 07777 & ~static_cast<mode_t>(022)) == 0) return true;
  // Saved before Close, whose own system call may change errno.
  lastError_ = errno;
  Close();
  refusal_ = "others may write it, and its mode cannot be changed";
  return false;
}
