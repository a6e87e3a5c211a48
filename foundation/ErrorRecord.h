// ErrorRecord: one report of one failure (who, which operation, code, severity,
// system error, message), handed to CUtilityManager::LogError. Plain data; each
// thread fills its own.
#pragma once

#include <cstdint>

enum ErrorSeverity : std::int32_t {
  SEVERITY_UNDEFINED = -500,
  SEVERITY_VERY_HIGH = -499,
  SEVERITY_HIGH = -498,
  SEVERITY_NORMAL = -497,
  SEVERITY_LOW = -496,
  SEVERITY_INFORMATIONAL = -495,
  SEVERITY_API_REQUEST = -494,
  SEVERITY_API_RESPONSE = -493,
};

// Error codes with a meaning of their own; every other code is the reporting
// operation's own negative number.
inline constexpr std::int32_t ERROR_CODE_PENDING = -10000;
inline constexpr std::int32_t ERROR_CODE_UNSET = -9999;
inline constexpr std::int32_t ERROR_CODE_NO_TEXT = -9915;

// The longest class name, function name and message an operation puts in a record.
inline constexpr int kMaxErrorTextLength = 256;

#pragma pack(push, 1)
struct ErrorRecord {
  ErrorRecord() = default;

  // Numbers back to their defaults and the message cleared; the names stay, so one
  // record serves several reports of one operation.
  void Reset();

  std::uint32_t systemError = 0;
  std::int32_t errorCode = ERROR_CODE_UNSET;
  std::int32_t severity = SEVERITY_UNDEFINED;
  std::int32_t displayFlag = -1;  // 1 asks the front end to show the error too
  char className[257] = {};
  char functionName[257] = {};
  char message[1025] = {};
};
#pragma pack(pop)

static_assert(sizeof(ErrorRecord) == 1555);
