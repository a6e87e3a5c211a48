// CThreadSafeStringToObjHash: string keys to object pointers; the map owns none of
// the objects. See ThreadSafeStringMap for the locking contract.
#pragma once

#include "foundation/ThreadSafeStringMap.h"

// The base of objects such a map points to.
class CObject {
 public:
  virtual ~CObject() = default;
};

class CThreadSafeStringToObjHash : public ThreadSafeStringMap<CObject*> {
 public:
  explicit CThreadSafeStringToObjHash(std::int64_t blockSize = 10)
      : ThreadSafeStringMap(blockSize) {}
  virtual ~CThreadSafeStringToObjHash() = default;
};
