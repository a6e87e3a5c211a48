// The MSMQ result codes the queue handler records, their texts, and the mapping of
// the system's error numbers onto them. Callers report the code and text as they
// would on a Windows site, so operators and scripts see familiar values. Constant
// data: safe on any thread.
#pragma once

#include <cstdint>

constexpr std::int32_t MSMQResult(std::uint32_t code) { return static_cast<std::int32_t>(code); }

inline constexpr std::int32_t MQ_OK = 0;
inline constexpr std::int32_t MQ_INFORMATION_PROPERTY = MSMQResult(0x400E0001u);
inline constexpr std::int32_t MQ_ERROR = MSMQResult(0xC00E0001u);
inline constexpr std::int32_t MQ_ERROR_QUEUE_NOT_FOUND = MSMQResult(0xC00E0003u);
inline constexpr std::int32_t MQ_ERROR_QUEUE_EXISTS = MSMQResult(0xC00E0005u);
inline constexpr std::int32_t MQ_ERROR_INVALID_PARAMETER = MSMQResult(0xC00E0006u);
inline constexpr std::int32_t MQ_ERROR_INVALID_HANDLE = MSMQResult(0xC00E0007u);
inline constexpr std::int32_t MQ_ERROR_SERVICE_NOT_AVAILABLE = MSMQResult(0xC00E000Bu);
inline constexpr std::int32_t MQ_ERROR_ILLEGAL_QUEUE_PATHNAME = MSMQResult(0xC00E0014u);
inline constexpr std::int32_t MQ_ERROR_BUFFER_OVERFLOW = MSMQResult(0xC00E001Au);
inline constexpr std::int32_t MQ_ERROR_IO_TIMEOUT = MSMQResult(0xC00E001Bu);
inline constexpr std::int32_t MQ_ERROR_ILLEGAL_FORMATNAME = MSMQResult(0xC00E001Eu);
inline constexpr std::int32_t MQ_ERROR_ACCESS_DENIED = MSMQResult(0xC00E0025u);
inline constexpr std::int32_t MQ_ERROR_INSUFFICIENT_RESOURCES = MSMQResult(0xC00E0027u);
inline constexpr std::int32_t MQ_ERROR_LABEL_BUFFER_TOO_SMALL = MSMQResult(0xC00E005Eu);

// The text for codes the table does not hold.
inline constexpr const char* kUnknownMSMQResultText = "UnKnown Error.";

// The table text of a result code, or kUnknownMSMQResultText.
const char* MSMQResultText(std::int32_t code);
// The MSMQ result that a failed queue call with this error number stands for.
std::int32_t MSMQResultFromErrno(int error);
