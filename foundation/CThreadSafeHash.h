// CThreadSafeHash: string keys to untyped pointers, shared between threads and with
// the engine library. See ThreadSafeStringMap for the locking contract.
#pragma once

#include "foundation/ThreadSafeStringMap.h"

class CThreadSafeHash : public ThreadSafeStringMap<void*> {
 public:
  explicit CThreadSafeHash(std::int64_t blockSize = 10) : ThreadSafeStringMap(blockSize) {}
  virtual ~CThreadSafeHash() = default;
};
