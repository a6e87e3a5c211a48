// The main frame's failure lines: class "CMainFrame", the handler as function.
#pragma once

#include <cstdint>

#include "foundation/ErrorReport.h"

inline void LogMainFrameFailure(const char* functionName, std::int32_t code,
                                std::int32_t severity, const char* text) {
  ErrorReport report("CMainFrame", functionName);
  report.Report(code, severity, text);
}
