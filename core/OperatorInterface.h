// The core's ways into the operator interface. The interface implements these and
// hands them to the moderator when it creates it; tests hand in recorders. None of
// them may wait for the interface thread: each call from a worker or engine thread
// only hands its change over, and the interface thread applies it later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "foundation/StatusWord.h"

class CStatusLineHub;
class CThreadSafeHash;

// Window messages the core posts to the main window.
inline constexpr std::uint32_t WM_CLOSE = 0x10;
inline constexpr std::uint32_t WM_CONNECT_EVENT_INFO = 0x68;
inline constexpr std::uint32_t WM_BCAST_CONNECT_INFO = 0x69;
inline constexpr std::uint32_t WM_NEWS_BCAST_CONNECT_INFO = 0x6A;
inline constexpr std::uint32_t WM_OMS_CONNECT_INFO = 0x6B;
inline constexpr std::uint32_t WM_FIX_ENGINE_STOPPED = 0x8021;

// One posted window message. The event owns its record: a record the sink does
// not take is freed with the event by the poster, one it takes travels with the
// event and is freed by whoever holds the event last, handled or dropped.
struct PostedMessage {
  std::uint32_t message = 0;
  std::unique_ptr<InfoMessage> record;  // wParam: the heap copy of an engine event, or null
  std::intptr_t lParam = 0;             // the length the engine passed, widened with its sign
  // The session mode in force when the engine reported the event (its own marker
  // applied), so events queued before a marker keep the mode they arrived in.
  std::uint16_t sessionMode = 0;
  // A packed block that travels with the message (a received queue message), owned
  // like the record; lParam then holds its length.
  std::vector<std::uint8_t> block{};
};

// The main window's message queue. Any thread may post; a post never waits.
class CPostedMessageSink {
 public:
  virtual ~CPostedMessageSink() = default;
  // Queues the message for the main window and takes it (moves from it); false when
  // it cannot be queued, and then the message is left untouched with the caller.
  virtual bool PostMessage(PostedMessage&& message) = 0;
};

// The main frame's entry points that the engine's callbacks reach. Any thread may
// call them; the interface carries each call to its own thread and applies it
// there once, in the order received. Neither waits for the interface thread.
class CMainFrameEntryPoints {
 public:
  virtual ~CMainFrameEntryPoints() = default;
  // Later, on the interface thread: CMainFrame::SetApplicationTitle(version).
  virtual void SetApplicationTitle(const std::string& version) = 0;
  // Later, on the interface thread: CMainFrame::DisableNonTransactionalRecoveryMenu(code).
  virtual void DisableNonTransactionalRecoveryMenu(short code) = 0;
};

// The view manager's feed of the connection-log view (both
// CFIXMultiDocViewManager::RefreshConnectionLogView). Interface thread only; each
// copies what it needs before it returns, and does nothing but answer STATUS_OK
// while the connection-log view is neither open nor opening.
class CConnectionLogViewRefresher {
 public:
  virtual ~CConnectionLogViewRefresher() = default;
  // Every record of the dealer map (key text to UIConnectionStatus*).
  virtual StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap) = 0;
  // One dealer's record.
  virtual StatusWord RefreshConnectionLogView(const UIConnectionStatus* record) = 0;
  // The same, keyed in the session mode the event arrived in (1 on), so records
  // queued before a mode change keep their rows. A feed that keys nothing ignores it.
  virtual StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap,
                                              std::uint16_t /*sessionMode*/) {
    return RefreshConnectionLogView(dealerMap);
  }
  virtual StatusWord RefreshConnectionLogView(const UIConnectionStatus* record,
                                              std::uint16_t /*sessionMode*/) {
    return RefreshConnectionLogView(record);
  }
};

// The icon of a message box.
enum class MessageBoxIcon { None, Exclamation, Information };

// Message boxes raised by the core. From a worker or engine thread a box is posted
// to the interface thread and never waited for, so the caller goes on at once.
class CMessageBoxPrompter {
 public:
  virtual ~CMessageBoxPrompter() = default;
  // Shows a box with an OK button over the main window, later, on the interface thread.
  virtual void PostMessageBox(const std::string& text, MessageBoxIcon icon) = 0;
};

// What the moderator reaches of the interface. Each pointer may be null: a missing
// hub fails every status line, a missing prompter, sink or frame drops the box,
// message or change; a missing view manager fails every dealer event. The objects
// outlive the moderator.
struct OperatorInterface {
  CStatusLineHub* statusLineHub = nullptr;
  CMessageBoxPrompter* messageBoxes = nullptr;
  CPostedMessageSink* mainWindow = nullptr;
  CMainFrameEntryPoints* mainFrame = nullptr;
  CConnectionLogViewRefresher* viewManager = nullptr;
};
