// CTCPConnectWrapper: the gateway's thin layer over the agent's TCP client library.
// It holds no data; every call that takes a buffer refuses a null buffer or a
// length below 1 with STATUS_FAILED (as a 16-bit -1) without calling the library,
// and otherwise answers what the library answers (1 for success). Start-up calls it
// on the interface thread; SendToHost is entered by one status line at a time. The
// callbacks run on the library's thread and touch nothing.
#pragma once

#include <cstdint>

class CTCPConnectWrapper {
 public:
  // 1 without a second initialise when the channel is already up; else the
  // library's answer to the initialise request.
  std::int16_t InitializeHost(char* request, std::int16_t length);
  std::int16_t ConnectToHost(char* request, std::int16_t length);
  std::int16_t SendToHost(char* data, std::int16_t length);
  // Registers OnConnMsg, OnErrorMsg and OnRecvMsg, stopping at the first -1
  // (STATUS_FAILED); else the receive registration's answer.
  std::int16_t SetCallbacks();
  std::int16_t DeinitializeHost(char* request, std::int16_t length);
  std::int16_t GetChannelStatus();

  // The library's callbacks; each hands its data to the application's handler.
  static std::int16_t OnConnMsg(char* data, std::int16_t length);
  static std::int16_t OnRecvMsg(char* data, std::int16_t length);
  static std::int16_t OnErrorMsg(char* data, std::int16_t length);
};
