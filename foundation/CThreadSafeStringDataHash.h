// CThreadSafeStringDataHash: string keys to string values. Unlike its siblings it
// hands out copies, made under the section, rather than references.
#pragma once

#include <string>

#include "foundation/ThreadSafeStringMap.h"

class CThreadSafeStringDataHash : public ThreadSafeStringMap<std::string> {
 public:
  explicit CThreadSafeStringDataHash(std::int64_t blockSize = 10)
      : ThreadSafeStringMap(blockSize) {}
  virtual ~CThreadSafeStringDataHash() = default;

  // A copy of the value of `key` (created empty when missing).
  std::string operator[](const char* key) {
    CCriticalSectionGuard guard(&section_);
    return ThreadSafeStringMap::operator[](key);
  }
};
