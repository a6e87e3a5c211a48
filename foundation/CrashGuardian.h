// The crash guardian: a process forked from the gateway when the crash handler is
// installed, before any other thread starts, joined to it by a socket pair. On a
// crash, once the crashing thread has stopped every other thread, it writes the
// gateway's core dump with gcore, shows the notice and answers; it ends by itself when the
// gateway's end of the socket closes. The ask functions run inside the signal
// handler and use only async-signal-safe calls.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "foundation/CrashDumpPath.h"

// What the crashing thread sends: the crashing thread, the gateway's descriptor of
// the dump folder it checked (the guardian reaches the folder through it, so a link
// put in its place later is never followed), the dump's file name and the notice.
struct CrashRequest {
  std::int32_t threadId;
  std::int32_t folderDescriptor;
  char fileName[kCrashPathSize];
  char notice[kCrashNoticeSize];
};

struct CrashGuardian {
  int socket = -1;  // the gateway's end; -1 when no guardian runs
  pid_t pid = -1;
};

// Forks the guardian. `noticeProgram` is the program that shows the notice in a
// box where there is a display (it may not exist); the text is copied.
CrashGuardian StartCrashGuardian(const char* noticeProgram);

enum class GuardianDump { Written, NotWritten, NoGuardian };

// Asks the local time's offset from UTC at `utcSeconds`, by the time-zone rules the
// guardian reads; false when the guardian is gone.
bool AskGuardianForUtcOffset(int socket, std::int64_t utcSeconds, std::int64_t* offsetSeconds);
// Asks for the dump and waits for the answer.
GuardianDump AskGuardianForDump(int socket, const CrashRequest& request);
// Asks the guardian to show the notice and waits until it was shown; false when the
// guardian is gone.
bool AskGuardianToShowNotice(int socket);

// Whether the notice also goes to a box: a display is set and Qt's platform is not
// one that draws nowhere a person looks. Null stands for an unset variable.
bool CrashNoticeWantsBox(const char* display, const char* waylandDisplay, const char* qtPlatform);
