// ThreadInfoRecord: one state of a worker thread, written at once as a thread-state
// line of the error log. Plain data.
#pragma once

#include <cstdint>

enum ThreadState : std::uint32_t {
  THREAD_STATE_INVALID = 0,
  THREAD_STATE_CREATED = 1,
  THREAD_STATE_QUEUE_CREATED = 2,
  THREAD_STATE_ABOUT_TO_EXIT = 3,
  THREAD_STATE_TERMINATED = 4,
  THREAD_STATE_QUEUE_ERROR = 5,
};

enum ThreadKind : std::uint32_t {
  THREAD_KIND_INVALID = 0,
  THREAD_KIND_DRAINER = 1,
};

#pragma pack(push, 1)
struct ThreadInfoRecord {
  ThreadInfoRecord() = default;
  void Reset() { *this = ThreadInfoRecord(); }

  std::uint32_t threadId = 0;
  std::uint32_t time = 0;  // seconds since 1970 when the state was reached
  std::uint32_t kind = 0;
  std::uint32_t state = 0;
  char name[33] = {};
};
#pragma pack(pop)
