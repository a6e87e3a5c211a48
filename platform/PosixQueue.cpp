#include "platform/PosixQueue.h"

#include <cerrno>
#include <fcntl.h>
#include <mqueue.h>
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
  int flags = AccessFlags(access) | O_NONBLOCK;
  mqd_t descriptor;
  if (create) {
    mq_attr attributes{};
    attributes.mq_maxmsg = kMaxMessages;
    attributes.mq_msgsize = kMaxMessageSize;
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

int PosixQueue::Unlink(const std::string& name) {
  return mq_unlink(name.c_str()) == 0 ? 0 : errno;
}
