/*
 * Wraps the mq_* calls around one descriptor and turns their -1 results into returned error
 * numbers. Open and Create both go through OpenWith, which closes an earlier queue first; the
 * calls that use the queue answer EBADF while none is open. Since the descriptor never blocks, a
 * caller that wants to wait calls WaitForMessage and then Receive, and must still expect EAGAIN
 * there.
 */
#include "platform/PosixQueue.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mqueue.h>
#include <poll.h>
#include <sys/stat.h>
#include <type_traits>

static_assert(std::is_same_v<mqd_t, int>, "the descriptor is kept as an int");

namespace {

int AccessFlags(PosixQueue::Access access) {
  switch (access) {
    case PosixQueue::Access::Send:
      return O_WRONLY;
    case PosixQueue::Access::Receive:
    case PosixQueue::Access::Look:
      break;
  }
  return O_RDONLY;
}

}  // namespace

PosixQueue::~PosixQueue() {
  if (IsOpen()) Close();
}

int PosixQueue::Open(const std::string& name, Access access) {
  return OpenWith(name, access, /*create=*/false);
}

int PosixQueue::Create(const std::string& name, Access access) {
  return OpenWith(name, access, /*create=*/true);
}

int PosixQueue::OpenWith(const std::string& name, Access access, bool create) {
  if (IsOpen()) Close();
  // With O_NONBLOCK a full or empty queue gives EAGAIN at once instead of holding up the caller.
  int flags = AccessFlags(access) | O_NONBLOCK;
  mqd_t descriptor;
  if (create) {
    mq_attr attributes{};
    attributes.mq_maxmsg = kMaxMessages;
    attributes.mq_msgsize = kMaxMessageSize;
    // O_EXCL refuses an existing queue, which would otherwise be opened with the limits and mode
    // it already has.
    flags |= O_CREAT | O_EXCL;
    descriptor = mq_open(name.c_str(), flags, static_cast<mode_t>(S_IRUSR | S_IWUSR), &attributes);
  } else {
    descriptor = mq_open(name.c_str(), flags);
  }
  if (descriptor == static_cast<mqd_t>(-1)) return errno;
  descriptor_ = descriptor;
  return 0;
}

int PosixQueue::Close() {
  if (!IsOpen()) return EBADF;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return mq_close(descriptor) == 0 ? 0 : errno;
}

int PosixQueue::MessageCount(long& count) const {
  count = 0;
  if (!IsOpen()) return EBADF;
  mq_attr attributes{};
  if (mq_getattr(descriptor_, &attributes) != 0) return errno;
  count = attributes.mq_curmsgs;
  return 0;
}

int PosixQueue::Send(std::string_view message, unsigned priority) {
  if (!IsOpen()) return EBADF;
  return mq_send(descriptor_, message.data(), message.size(), priority) == 0 ? 0 : errno;
}

int PosixQueue::Receive(std::string& message, unsigned& priority) {
  message.clear();
  priority = 0;
  long size = 0;
  // mq_receive fails with EMSGSIZE when the buffer is smaller than the queue's own message limit.
  // An opened queue may have been created with a limit other than kMaxMessageSize, so it is asked
  // for each time.
  if (const int error = MessageSizeLimit(size); error != 0) return error;
  message.resize(static_cast<std::size_t>(size));
  const ssize_t received = mq_receive(descriptor_, message.data(), message.size(), &priority);
  if (received < 0) {
    const int error = errno;
    message.clear();
    return error;
  }
  message.resize(static_cast<std::size_t>(received));
  return 0;
}

int PosixQueue::MessageSizeLimit(long& size) const {
  size = 0;
  if (!IsOpen()) return EBADF;
  mq_attr attributes{};
  if (mq_getattr(descriptor_, &attributes) != 0) return errno;
  size = attributes.mq_msgsize;
  return 0;
}

// On Linux a queue descriptor is a file descriptor that polls readable while a
// message waits.
int PosixQueue::WaitForMessage(int timeoutMilliseconds, int wakeDescriptor) const {
  if (!IsOpen()) return EBADF;
  pollfd watched[2] = {{descriptor_, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
  const nfds_t count = wakeDescriptor >= 0 ? 2 : 1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  int wait = timeoutMilliseconds;
  for (;;) {
    const int ready = poll(watched, count, wait);
    // When both are readable the wake descriptor wins, so a steady flow of messages cannot hide a
    // wake-up.
    if (ready > 0) return (watched[1].revents & POLLIN) != 0 && count == 2 ? ECANCELED : 0;
    if (ready == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
    // A negative time-out waits without limit, so the deadline computed above means nothing and
    // the same wait is repeated.
    if (timeoutMilliseconds < 0) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // After a signal only the rest is waited: 1000 ms interrupted after 300 leaves 700. A deadline
    // already past gives 0, one last look, because a negative value would make poll wait forever.
    wait = left > 0 ? static_cast<int>(left) : 0;
  }
}

int PosixQueue::Unlink(const std::string& name) {
  return mq_unlink(name.c_str()) == 0 ? 0 : errno;
}
