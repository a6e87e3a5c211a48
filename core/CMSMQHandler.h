// CMSMQHandler: the start checks' access to the gateway's message queues. It opens
// a queue for receiving or sending and closes it again, to prove that the queue can
// be used, and creates the local private queue of a recovery queue. Queues are
// local POSIX message queues, named through MapQueueName. Every operation returns
// 1 for success and 0 for failure and never logs: a failure records an MSMQ result
// code and its text, which the caller reads and reports in its own lines; success
// leaves them as they were. A handler belongs to the one thread that built it,
// lives for one check and closes whatever is still open when it goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/PosixQueue.h"

// OpenQueue and CloseQueue modes: 1 is sending; every other value is receiving.
inline constexpr std::uint32_t QUEUE_MODE_RECEIVE = 0;
inline constexpr std::uint32_t QUEUE_MODE_SEND = 1;

// The next action of a receive cursor.
inline constexpr std::uint32_t MQ_ACTION_PEEK_CURRENT = 0x80000000u;
inline constexpr std::uint32_t MQ_ACTION_PEEK_NEXT = 0x80000001u;

// The longest queue name OpenQueue takes: its copy of the name holds 99 characters.
inline constexpr std::size_t kOpenQueueNameMaxLength = 99;

class CMSMQHandler {
 public:
  // Receive modes 0, 8, 4, 5, 2 and 6 each have a cursor of their own.
  static constexpr std::size_t kReceiveCursorCount = 6;

  CMSMQHandler();
  ~CMSMQHandler();
  CMSMQHandler(const CMSMQHandler&) = delete;
  CMSMQHandler& operator=(const CMSMQHandler&) = delete;

  // Opens the named queue for sending (mode 1) or receiving (any other mode). A name
  // holding "DIRECT=TCP:", "PRIVATE=" or "PUBLIC=" is a format name; any other name
  // is a path name ("machine\queue" or "machine\private$\queue"). Receiving also
  // creates the receive cursors.
  int OpenQueue(const char* name, std::uint32_t mode);
  // Creates a queue from a path name (the queue must not exist). When
  // *formatNameLength is at least the length of the new queue's format name with its
  // zero, the format name goes to `formatName` and its length to *formatNameLength;
  // otherwise nothing is written there (a length of 0 asks for nothing back).
  int CreateQueue(const char* pathName, char* formatName, std::uint32_t* formatNameLength);
  // Recreates the receive cursors on the receive queue, each at peek-current. A
  // closed receive queue gets no cursors. Always 1.
  int CreateReceiveCursors();
  // Closes every open receive cursor. Always 1.
  int CloseReceiveCursors();
  // Mode 1 closes the send queue, any other mode the receive queue; a queue that
  // was never opened is refused with MQ_ERROR_INVALID_HANDLE. Cursors stay.
  int CloseQueue(std::uint32_t mode);

  // Records a result code and its table text (cut to 249 characters).
  void SetError(std::int32_t resultCode);
  // Called after every SetError; nothing to do here.
  int OnError() { return 1; }
  const char* GetErrorText() const { return m_szErrorText; }
  std::int32_t GetErrorCode() const { return m_lLastResult; }

  // The format name of the queue the last successful OpenQueue opened; empty
  // after a failed one.
  const std::string& GetCurrentFormatName() const { return m_strCurrentFormatName; }
  // How many receive cursors are open.
  std::size_t GetOpenReceiveCursorCount() const;

 private:
  struct ReceiveCursor {
    bool open = false;
    std::uint32_t nextAction = 0;
  };

  int Fail(std::int32_t resultCode);

  std::int32_t m_lLastResult = 0;
  char m_szErrorText[250] = {};
  PosixQueue m_cReceiveQueue;
  PosixQueue m_cSendQueue;
  std::array<ReceiveCursor, kReceiveCursorCount> m_aReceiveCursors{};
  std::string m_strCurrentFormatName;
};
