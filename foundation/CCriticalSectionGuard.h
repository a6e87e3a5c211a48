// CCriticalSectionGuard: holds a critical section for its lifetime, so the section
// is left on every way out of a scope, exceptions included.
#pragma once

#include "platform/CriticalSection.h"

class SCOPED_CAPABILITY CCriticalSectionGuard {
 public:
  explicit CCriticalSectionGuard(CCriticalSection* section) ACQUIRE(section) : section_(section) {
    section_->lock();
  }
  ~CCriticalSectionGuard() RELEASE() { section_->unlock(); }
  CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
  CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

 private:
  CCriticalSection* section_;
};
