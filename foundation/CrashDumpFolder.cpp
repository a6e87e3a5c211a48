/*
 * Makes the crash dump folder when it is missing, then opens and checks it. Success gives the
 * caller an open descriptor to close; a refusal gives -1, with the reason appended to the caller's
 * text.
 */
#include "foundation/CrashDumpFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/CrashDumpPath.h"
#include "platform/OwnFolder.h"

int OpenCrashDumpFolder(CrashReasonText& why) {
  // EEXIST says only that the name is taken, perhaps by a file or a link; the check after the open
  // decides whether it will do.
  if (mkdir(kCrashDumpFolder, 0700) != 0 && errno != EEXIST) {
    // Kept at once, because a later call may overwrite errno.
    const int error = errno;
    why.Append("the folder ");
    why.Append(kCrashDumpFolder);
    why.Append(" could not be made: ");
    AppendErrorText(why, error);
    return -1;
  }
  const FolderCheck check = OpenOwnFolder(kCrashDumpFolder);
  // Set by each case that leaves the switch, as the shared ending appends it; a new fault needs
  // its own case.
  const char* refused = nullptr;
  switch (check.fault) {
    case FolderFault::kNone:
      // Others may not even add to it: the dumps are the process's whole memory.
      if (!check.WritableByOthers()) return check.fd;
      // The folder did open, but the caller gets only -1, so the descriptor must be closed here.
      close(check.fd);
      refused = " may be written by others";
      break;
    case FolderFault::kCannotOpen:
      why.Append(kCrashDumpFolder);
      why.Append(" could not be opened: ");
      AppendErrorText(why, check.error);
      return -1;
    case FolderFault::kLink: refused = " is a link, not a folder"; break;
    case FolderFault::kNotFolder: refused = " is not a folder"; break;
    case FolderFault::kCannotExamine: refused = " could not be examined"; break;
    case FolderFault::kOtherUser: refused = " belongs to another user"; break;
  }
  why.Append(kCrashDumpFolder);
  why.Append(refused);
  return -1;
}

// Looks the number up in a fixed table; one not listed is given as a number, so EINTR (4 on Linux)
// reads "error 4".
void AppendErrorText(CrashReasonText& text, int error) {
  static constexpr struct {
    int error;
    const char* text;
  } kTexts[] = {
      {ENOSPC, "no space left on the device"},
      {EDQUOT, "the disk quota is used up"},
      {EFBIG, "the file would be too large"},
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {EROFS, "the file system is read-only"},
      {EIO, "an input/output error"},
      {ENOENT, "a part of the path does not exist"},
      {ENOTDIR, "a part of the path is not a folder"},
      {EEXIST, "a file of that name exists"},
      {EMFILE, "too many open files"},
      {ENAMETOOLONG, "the file name is too long"},
      {ENFILE, "too many open files"},
  };
  for (const auto& entry : kTexts) {
    if (entry.error == error) {
      text.Append(entry.text);
      return;
    }
  }
  text.Append("error ");
  text.AppendSigned(error);
}
