// Event: a signal that threads wait for, in the Win32 manner. A manual-reset event
// stays set until reset; an auto-reset event is reset by the one wait that sees it.
// A thread may wait for one event or for any of several; when several are set, the
// first in the caller's order is reported (and only that one is reset), so a data
// event listed before a stop event wins. Any thread may set, reset or wait; an event
// must outlive every wait on it.
#pragma once

#include <atomic>
#include <chrono>
#include <span>
#include <vector>

class Event {
 public:
  enum class Mode { AutoReset, ManualReset };

  static constexpr int kTimedOut = -1;
  static constexpr std::chrono::milliseconds kInfinite = std::chrono::milliseconds::max();

  explicit Event(Mode mode, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Sets the event and wakes its waiters.
  void Set();
  // Clears the event.
  void Reset();
  // Waits until the event is set; false when the time-out passed first.
  bool Wait(std::chrono::milliseconds timeout = kInfinite);
  // Waits until one of the events is set; the index of the first that is, or kTimedOut.
  static int WaitForAny(std::span<Event* const> events,
                        std::chrono::milliseconds timeout = kInfinite);

 private:
  struct Waiter;

  const Mode mode_;
  std::atomic<bool> signalled_;   // written under the process-wide event mutex
  std::vector<Waiter*> waiters_;  // guarded by the process-wide event mutex
};
