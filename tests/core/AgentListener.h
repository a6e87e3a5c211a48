// AgentListener: a stand-in monitoring agent for tests: listens on 127.0.0.1 at a
// free port, accepts one gateway connection and reads the link's frames (a 4-byte
// little-endian length, then the bytes). Every wait is bounded. Used by one thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class AgentListener {
 public:
  // A receive buffer size above 0 is set on the listening socket and so on the
  // accepted one: a small buffer lets a test fill the link quickly.
  explicit AgentListener(int receiveBuffer = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
      ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 4) == 0) {
      socklen_t length = sizeof address;
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
      port_ = ntohs(address.sin_port);
    }
  }
  ~AgentListener() {
    CloseConnection();
    if (listener_ >= 0) ::close(listener_);
  }
  AgentListener(const AgentListener&) = delete;
  AgentListener& operator=(const AgentListener&) = delete;

  // The port, 0 when the listener could not be set up.
  std::uint16_t Port() const { return port_; }

  // A port where nothing listens: bound once, then released.
  static std::uint16_t FreePort() {
    AgentListener probe;
    return probe.Port();
  }

  // Accepts the gateway's connection; false when none came in time.
  bool Accept(int timeoutMilliseconds = 2000) {
    if (!Wait(listener_, timeoutMilliseconds)) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }

  // The next frame's bytes; empty when none arrived in time or the link closed.
  std::optional<std::string> ReadFrame(int timeoutMilliseconds = 2000) {
    std::string header;
    if (!ReadExactly(header, 4, timeoutMilliseconds)) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(header.data());
    const std::uint32_t size = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24);
    if (size > 65536) return std::nullopt;
    std::string body;
    if (!ReadExactly(body, size, timeoutMilliseconds)) return std::nullopt;
    return body;
  }

  // Closes the accepted connection, as an agent that goes away.
  void CloseConnection() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

 private:
  static bool Wait(int descriptor, int timeoutMilliseconds) {
    pollfd entry{descriptor, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMilliseconds) == 1;
  }

  bool ReadExactly(std::string& out, std::size_t size, int timeoutMilliseconds) {
    out.clear();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (out.size() < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (connection_ < 0 || left.count() <= 0 || !Wait(connection_, int(left.count()))) {
        return false;
      }
      char chunk[4096];
      const std::size_t want = std::min(sizeof chunk, size - out.size());
      const ssize_t got = ::recv(connection_, chunk, want, 0);
      if (got <= 0) return false;
      out.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  int listener_ = -1;
  int connection_ = -1;
  std::uint16_t port_ = 0;
};
