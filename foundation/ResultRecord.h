// ResultRecord: the result that the longer operations return by value. It starts
// as a failure (status -1, system error 0, empty text); the success path sets 0.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct ResultRecord {
  std::uint32_t systemError = 0;  // errno (or the queue or database code) of the failed call
  std::int16_t status = -1;       // 0 success, -1 failure
  char text[1025] = {};

  bool Succeeded() const { return status == 0; }
};
#pragma pack(pop)

static_assert(sizeof(ResultRecord) == 1031);

// A result with the given status and no system error.
inline ResultRecord MakeResult(std::int16_t status, std::uint32_t systemError = 0) {
  ResultRecord result;
  result.status = status;
  result.systemError = systemError;
  return result;
}
