// The core's ways into the operator interface. The interface implements these and
// hands them to the moderator when it creates it; tests hand in recorders. None of
// them may wait for the interface thread: each call from a worker or engine thread
// only hands its change over, and the interface thread applies it later.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/StatusWord.h"

class CStatusLineHub;

// Window messages the core posts to the main window.
inline constexpr std::uint32_t WM_CLOSE = 0x10;
inline constexpr std::uint32_t WM_CONNECT_EVENT_INFO = 0x68;
inline constexpr std::uint32_t WM_BCAST_CONNECT_INFO = 0x69;
inline constexpr std::uint32_t WM_NEWS_BCAST_CONNECT_INFO = 0x6A;
inline constexpr std::uint32_t WM_OMS_CONNECT_INFO = 0x6B;
inline constexpr std::uint32_t WM_FIX_ENGINE_STOPPED = 0x8021;

// The main window's message queue. Any thread may post; a post never waits.
class CPostedMessageSink {
 public:
  virtual ~CPostedMessageSink() = default;
  // Queues {message, wParam, lParam} for the main window; false when it cannot be
  // queued, and then whatever wParam points at still belongs to the caller.
  virtual bool PostMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// The icon of a message box.
enum class MessageBoxIcon { None, Exclamation };

// Message boxes raised by the core. From a worker or engine thread a box is posted
// to the interface thread and never waited for, so the caller goes on at once.
class CMessageBoxPrompter {
 public:
  virtual ~CMessageBoxPrompter() = default;
  // Shows a box with an OK button over the main window, later, on the interface thread.
  virtual void PostMessageBox(const std::string& text, MessageBoxIcon icon) = 0;
};

// What the moderator reaches of the interface. Each pointer may be null: a missing
// hub fails every status line, a missing prompter or sink drops the box or message.
// The objects outlive the moderator.
struct OperatorInterface {
  CStatusLineHub* statusLineHub = nullptr;
  CMessageBoxPrompter* messageBoxes = nullptr;
  CPostedMessageSink* mainWindow = nullptr;
};
