// WakeFd: a wake-up that one thread raises and another thread's event loop watches
// as a readable descriptor (a Linux eventfd counter). Raising never waits; several
// raises before the watcher clears it count as one. The descriptor carries no data:
// what the woken thread is to take travels under its owner's own lock.
// Any thread may Raise; the watching thread clears.
#pragma once

class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  // False when the descriptor could not be made.
  bool IsValid() const { return fd_ >= 0; }
  // The descriptor to watch for reading; -1 when not valid.
  int Descriptor() const { return fd_; }
  // Makes the descriptor readable.
  void Raise();
  // Makes it unreadable again until the next Raise.
  void Clear();

 private:
  int fd_ = -1;
};
