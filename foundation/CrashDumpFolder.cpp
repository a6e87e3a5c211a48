#include "foundation/CrashDumpFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/CrashDumpPath.h"

int OpenCrashDumpFolder(CrashReasonText& why) {
  if (mkdir(kCrashDumpFolder, 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    why.Append("the folder ");
    why.Append(kCrashDumpFolder);
    why.Append(" could not be made: ");
    AppendErrorText(why, error);
    return -1;
  }
  const int folder = open(kCrashDumpFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    const int error = errno;
    why.Append(kCrashDumpFolder);
    // A link fails with ELOOP or, O_DIRECTORY checked first, ENOTDIR.
    struct stat entry {};
    if (error == ELOOP || error == ENOTDIR) {
      const bool link = lstat(kCrashDumpFolder, &entry) == 0 && S_ISLNK(entry.st_mode);
      why.Append(link ? " is a link, not a folder" : " is not a folder");
      return -1;
    }
    why.Append(" could not be opened: ");
    AppendErrorText(why, error);
    return -1;
  }
  struct stat status {};
  const char* refused = nullptr;
  if (fstat(folder, &status) != 0) {
    refused = " could not be examined";
  } else if (status.st_uid != geteuid()) {
    refused = " belongs to another user";
  } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refused = " may be written by others";
  }
  if (refused == nullptr) return folder;
  close(folder);
  why.Append(kCrashDumpFolder);
  why.Append(refused);
  return -1;
}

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
