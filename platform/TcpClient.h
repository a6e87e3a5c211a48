// TcpClient: one outgoing TCP connection to an IPv4 address, with a time-out on the
// connect and on every send, so a peer that is gone or stalled costs the caller at
// most that time. Sends never raise SIGPIPE. Every call returns 0 or the system's
// error number (ETIMEDOUT when a time-out ran out). One object is used by one thread
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TcpClient {
 public:
  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Connects to a dotted-decimal IPv4 address (EINVAL for any other text), closing
  // any connection open before.
  int Connect(const std::string& address, std::uint16_t port, int timeoutMilliseconds);
  // Sends every byte within the time-out; ENOTCONN when nothing is connected. A
  // failure may leave part of the bytes sent: the caller should close.
  int SendAll(const void* data, std::size_t size, int timeoutMilliseconds);
  // True when the peer has closed or reset its side; looks without waiting.
  bool PeerClosed() const;
  // Closes the connection; harmless when none is open.
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};
