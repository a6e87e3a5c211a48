// LogQueueEntry: one finished log line on its way from a producer to the writer
// thread, with the length that the writer counts against the size limit.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int kLogLineBufferSize = 512;  // at most 511 characters and a zero

struct LogQueueEntry {
  // The queue's link to the entry pushed after this one; first, so that following the
  // links also brings in the start of each line.
  std::atomic<LogQueueEntry*> next{nullptr};
  std::int32_t length = 0;
  char text[kLogLineBufferSize] = {};
};
