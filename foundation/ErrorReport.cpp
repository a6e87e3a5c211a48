/*
 * Fills one record per operation and passes it to the front end. The constructor sets the names
 * once; both report calls end in Send, which drops the report when no front end exists.
 */
#include "foundation/ErrorReport.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/BoundedText.h"
#include "foundation/CUtilityManager.h"

ErrorReport::ErrorReport(std::string_view className, std::string_view functionName) {
  CopyBoundedText(record_.className, className, kMaxErrorTextLength);
  CopyBoundedText(record_.functionName, functionName, kMaxErrorTextLength);
}

bool ErrorReport::HasFrontEnd() { return m_pcUtilityManager.load() != nullptr; }

void ErrorReport::Report(std::int32_t code, std::int32_t severity, std::string_view message,
                         std::uint32_t systemError) {
  // Clears what an earlier report left, including a displayFlag set through Record().
  record_.Reset();
  record_.errorCode = code;
  record_.severity = severity;
  record_.systemError = systemError;
  CopyBoundedText(record_.message, message, kMaxErrorTextLength);
  Send();
}

void ErrorReport::ReportFormatted(std::int32_t code, std::int32_t severity,
                                  std::uint32_t systemError, const char* format, ...) {
  char message[kMaxErrorTextLength + 1];
  va_list arguments;
  va_start(arguments, format);
  // Cuts longer text to 256 characters and a zero.
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  Report(code, severity, message, systemError);
}

void ErrorReport::Send() {
  // One load serves both the test and the call, so the pointer cannot turn null between them.
  if (CUtilityManager* frontEnd = m_pcUtilityManager.load()) frontEnd->LogError(&record_);
}
