// ErrorReport: how an operation reports its failures. It holds the operation's
// ErrorRecord with its class and function names; each Report resets the record,
// fills code, severity, message and system error, and hands it to the logging front
// end. An operation first asks HasFrontEnd(): without a front end it does nothing,
// logs nothing and fails. One ErrorReport belongs to one call on one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/ErrorRecord.h"

class ErrorReport {
 public:
  ErrorReport(std::string_view className, std::string_view functionName);

  // True while the logging front end exists.
  static bool HasFrontEnd();

  // Logs one failure; the message is cut to 256 characters.
  void Report(std::int32_t code, std::int32_t severity, std::string_view message = {},
              std::uint32_t systemError = 0);
  // Logs one failure with a printf-style message of at most 256 characters.
  void ReportFormatted(std::int32_t code, std::int32_t severity, std::uint32_t systemError,
                       const char* format, ...) __attribute__((format(printf, 5, 6)));

  ErrorRecord& Record() { return record_; }

 private:
  void Send();

  ErrorRecord record_;
};
