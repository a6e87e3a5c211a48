// The crash dump folder, opened inside the signal handler with async-signal-safe
// calls only. The dumps hold the process's whole memory, so the folder is taken only
// when it is a real folder (not a link), owned by the user the program runs as and
// not writable by others; one that is missing is made with mode 0700.
#pragma once

#include "foundation/SignalSafeText.h"

// Why no dump was written, for the line after the notice.
using CrashReasonText = SignalSafeText<160>;

// The folder's descriptor, or -1 with the reason in `why`.
int OpenCrashDumpFolder(CrashReasonText& why);

// Appends a short text for an errno value: words for the common causes, else the number.
void AppendErrorText(CrashReasonText& text, int error);
