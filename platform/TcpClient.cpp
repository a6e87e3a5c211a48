/*
 * Runs a non-blocking IPv4 socket under deadlines. Connect and SendAll each fix one deadline, try
 * the system call first and wait in poll only when the socket is not ready, so repeated waits
 * share the same time. The descriptor is kept only once the connection stands, and Close sets it
 * back to -1, which the other methods take as not connected.
 */
#include "platform/TcpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineAfter(int timeoutMilliseconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::milliseconds(timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
}

// Waits until the descriptor is ready for `events` or the deadline passes: 0 ready,
// ETIMEDOUT, or the error of poll.
int WaitUntil(int descriptor, short events, Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than a whole millisecond counts as run out. Returning here also keeps a negative time
    // from poll, which would then wait without end.
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    // Ready includes an error or hang-up; the caller learns which from SO_ERROR or from its next
    // send.
    if (ready > 0) return 0;
    if (ready == 0) return ETIMEDOUT;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

TcpClient::~TcpClient() { Close(); }

int TcpClient::Connect(const std::string& address, std::uint16_t port, int timeoutMilliseconds) {
  Close();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return EINVAL;

  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  const Deadline deadline = DeadlineAfter(timeoutMilliseconds);
  int result = 0;
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    result = errno;
    // In both cases the connection attempt goes on in the background. POLLOUT tells that it ended,
    // and SO_ERROR whether it succeeded (0) or why it did not.
    if (result == EINPROGRESS || result == EINTR) {
      result = WaitUntil(descriptor, POLLOUT, deadline);
      if (result == 0) {
        socklen_t length = sizeof result;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &result, &length) != 0) result = errno;
      }
    }
  }
  if (result != 0) {
    ::close(descriptor);
    return result;
  }
  // Status lines are small and should leave at once.
  const int on = 1;
  ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  descriptor_ = descriptor;
  return 0;
}

int TcpClient::SendAll(const void* data, std::size_t size, int timeoutMilliseconds) {
  if (descriptor_ < 0) return ENOTCONN;
  const Deadline deadline = DeadlineAfter(timeoutMilliseconds);
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(descriptor_, next, size, MSG_NOSIGNAL);
    if (sent > 0) {
      next += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // The socket takes no more for now. With a time-out of 100 ms, a first wait of 60 leaves 40
    // for the next.
    if (const int waited = WaitUntil(descriptor_, POLLOUT, deadline); waited != 0) return waited;
  }
  return 0;
}

bool TcpClient::PeerClosed() const {
  if (descriptor_ < 0) return true;
  // POLLRDHUP has to be asked for, while POLLHUP and POLLERR come unasked. Nothing is read, so
  // data waiting from the peer stays there.
  pollfd entry{descriptor_, POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TcpClient::Close() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  descriptor_ = -1;
}
