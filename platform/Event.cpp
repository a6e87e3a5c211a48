#include "platform/Event.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

// One mutex for every event keeps a wait on several events simple and free of lock
// ordering; each waiter sleeps on its own condition, so a Set wakes only its waiters.
namespace {
std::mutex& EventMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

struct Event::Waiter {
  std::condition_variable wake;
};

Event::Event(Mode mode, bool signalled) : mode_(mode), signalled_(signalled) {}

void Event::Set() {
  // Already set: its waiters have been woken, and the wait that clears it looks
  // at the data after it clears, so nothing set before this call is missed.
  if (signalled_.load()) return;
  std::lock_guard lock(EventMutex());
  signalled_ = true;
  for (Waiter* waiter : waiters_) waiter->wake.notify_one();
}

void Event::Reset() {
  std::lock_guard lock(EventMutex());
  signalled_ = false;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
  Event* self = this;
  return WaitForAny(std::span<Event* const>(&self, 1), timeout) == 0;
}

int Event::WaitForAny(std::span<Event* const> events, std::chrono::milliseconds timeout) {
  const bool infinite = timeout == kInfinite;
  const auto deadline = infinite ? std::chrono::steady_clock::time_point::max()
                                 : std::chrono::steady_clock::now() + timeout;
  Waiter waiter;
  bool registered = false;
  std::unique_lock lock(EventMutex());

  auto takeSignalled = [&]() -> int {
    for (size_t index = 0; index < events.size(); ++index) {
      Event* event = events[index];
      if (!event->signalled_.load()) continue;
      if (event->mode_ == Mode::AutoReset) event->signalled_.store(false);
      return static_cast<int>(index);
    }
    return kTimedOut;
  };
  auto unregister = [&]() {
    if (!registered) return;
    for (Event* event : events) {
      auto& list = event->waiters_;
      list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
    }
  };

  for (;;) {
    const int index = takeSignalled();
    if (index != kTimedOut) {
      unregister();
      return index;
    }
    if (!registered) {
      for (Event* event : events) event->waiters_.push_back(&waiter);
      registered = true;
    }
    if (infinite) {
      waiter.wake.wait(lock);
      continue;
    }
    if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      const int last = takeSignalled();
      unregister();
      return last;
    }
  }
}
