/*
 * Exports a C interface that keeps one TCP connection per process and sends length-prefixed frames
 * over it. InitializeHost stores a request, ConnectToHost needs it and sends it ahead of its own,
 * and SendToHost then works until a failure or DeinitializeHost drops the connection. The calls
 * that touch the connection or the stored request hold one mutex, while the status flag, time-outs
 * and callback slots are atomics used without it. Outcomes are also queued as notices, which a
 * separate thread hands to the registered callbacks.
 */
#include "engine/Corvelle.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/TcpClient.h"

namespace {

constexpr std::uint16_t kInitializeCode = 10000;
constexpr std::uint16_t kConnectCode = 10002;
constexpr int kHeaderSize = 8;
// The fields fill the request exactly: 8 + 33 puts the port at byte 41, and its two bytes end at
// 43.
constexpr int kConnectRequestSize = 43;
constexpr int kAddressOffset = 8;
constexpr int kAddressField = 33;
constexpr int kPortOffset = 41;

std::uint16_t ReadLittleEndian16(const char* bytes) {
  // Read as unsigned, since a plain char of 0x80 or more could turn negative and spoil the upper
  // bits. Bytes 0x12 0x27 give 0x2712, which is 10002.
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

bool HeaderMatches(const char* request, int16_t length, std::uint16_t code) {
  // The length test comes before the reads, so a short or negative length never leads to reading
  // the header.
  return request != nullptr && length >= kHeaderSize && ReadLittleEndian16(request) == code &&
         ReadLittleEndian16(request + 2) == static_cast<std::uint16_t>(length);
}

enum class CallbackKind { Connection, Error };

// Delivers connection and error notices on a thread of the library, so that no
// callback ever runs inside a call of the gateway. The queue is bounded: a callback
// that hangs costs notices, never memory.
class CallbackThread {
 public:
  CallbackThread() = default;
  ~CallbackThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex, so the thread cannot miss the change between testing its condition
      // and going to sleep.
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Post(CallbackKind kind, std::string text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      // At 256 waiting notices the oldest gives way, so the latest state still gets through.
      if (notices_.size() >= kMaxQueued) notices_.pop_front();
      notices_.push_back({kind, std::move(text)});
      // The thread starts with the first notice; a process that posts none never has one.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }

  std::atomic<CorvelleCallback> connection{nullptr};
  std::atomic<CorvelleCallback> error{nullptr};
  std::atomic<CorvelleCallback> receive{nullptr};

 private:
  struct Notice {
    CallbackKind kind;
    std::string text;
  };
  static constexpr std::size_t kMaxQueued = 256;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !notices_.empty(); });
      // Stopping wins over waiting notices, which are then discarded undelivered.
      if (stopping_) return;
      Notice notice = std::move(notices_.front());
      notices_.pop_front();
      // The lock is released during the callback, so Post never waits for a slow one and a
      // callback may itself cause new notices.
      lock.unlock();
      // The slot is read at delivery, so a notice goes to the callback registered by then, and is
      // lost if there is none.
      const CorvelleCallback callback =
          (notice.kind == CallbackKind::Connection ? connection : error).load();
      if (callback != nullptr) {
        callback(notice.text.data(), static_cast<int16_t>(notice.text.size()));
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Notice> notices_;
  bool stopping_ = false;
  std::thread thread_;
};

// The one link of the process.
struct Link {
  std::mutex mutex;  // one call at a time on the connection
  TcpClient client;
  std::vector<char> initializeRequest;
  bool initialised = false;
  std::atomic<bool> channelUp{false};
  std::atomic<int> connectTimeout{CORVELLE_CONNECT_TIMEOUT_MS};
  std::atomic<int> sendTimeout{CORVELLE_SEND_TIMEOUT_MS};
  // Declared last and so destroyed first: its thread is joined while the other members still
  // exist.
  CallbackThread callbacks;
};

Link& TheLink() {
  static Link link;
  return link;
}

std::string ErrorText(const char* what, int error) {
  return std::string(what) + ": " + std::error_code(error, std::generic_category()).message();
}

// One frame: the 4-byte little-endian length, then the bytes. Holds the link's lock.
int SendFrame(Link& link, const char* data, std::size_t size) {
  std::vector<char> frame(4 + size);
  // Lowest byte first: a size of 43 becomes 2B 00 00 00.
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  std::memcpy(frame.data() + 4, data, size);
  return link.client.SendAll(frame.data(), frame.size(), link.sendTimeout.load());
}

// Closes the connection after a failure. Holds the link's lock.
void DropLink(Link& link, std::string reason) {
  // The exchange tells whether the link had been up, so a failed connect posts an error but no
  // "Disconnected".
  const bool wasUp = link.channelUp.exchange(false);
  link.client.Close();
  link.callbacks.Post(CallbackKind::Error, std::move(reason));
  if (wasUp) link.callbacks.Post(CallbackKind::Connection, "Disconnected");
}

int16_t Register(std::atomic<CorvelleCallback>& slot, CorvelleCallback callback) {
  if (callback == nullptr) return -1;
  slot.store(callback);
  return 1;
}

}  // namespace

extern "C" int16_t InitializeHost(char* request, int16_t length) {
  if (!HeaderMatches(request, length, kInitializeCode)) return -1;
  Link& link = TheLink();
  std::lock_guard<std::mutex> lock(link.mutex);
  link.initializeRequest.assign(request, request + length);
  link.initialised = true;
  return 1;
}

// Takes no lock, so it answers at once even while a connect or send is in progress.
extern "C" int16_t GetTCPConnectChannelStatus(void) { return TheLink().channelUp.load() ? 1 : 0; }

extern "C" int16_t SetCallbackConnMsg(CorvelleCallback callback) {
  return Register(TheLink().callbacks.connection, callback);
}

extern "C" int16_t SetCallbackErrorMsg(CorvelleCallback callback) {
  return Register(TheLink().callbacks.error, callback);
}

extern "C" int16_t SetCallbackRecvMsg(CorvelleCallback callback) {
  return Register(TheLink().callbacks.receive, callback);
}

extern "C" int16_t ConnectToHost(char* request, int16_t length) {
  if (length != kConnectRequestSize || !HeaderMatches(request, length, kConnectCode)) return -1;
  // strnlen stops at the field's end, so an address without a terminating zero does not run into
  // the port.
  const std::string address(request + kAddressOffset,
                            strnlen(request + kAddressOffset, kAddressField));
  const std::uint16_t port = ReadLittleEndian16(request + kPortOffset);

  Link& link = TheLink();
  std::lock_guard<std::mutex> lock(link.mutex);
  if (!link.initialised) {
    link.callbacks.Post(CallbackKind::Error, "connect: not initialised");
    return -1;
  }
  // Clearing the flag here reports the old link's end once; if the new connect fails, DropLink
  // finds it already clear.
  if (link.channelUp.exchange(false)) {
    link.callbacks.Post(CallbackKind::Connection, "Disconnected");
  }
  if (const int error = link.client.Connect(address, port, link.connectTimeout.load());
      error != 0) {
    DropLink(link, ErrorText("connect", error));
    return -1;
  }
  int error = SendFrame(link, link.initializeRequest.data(), link.initializeRequest.size());
  if (error == 0) error = SendFrame(link, request, static_cast<std::size_t>(length));
  if (error != 0) {
    DropLink(link, ErrorText("send", error));
    return -1;
  }
  // Set only after both frames went out, so the status never shows a half-opened link as up.
  link.channelUp.store(true);
  link.callbacks.Post(CallbackKind::Connection, "Connected");
  return 1;
}

extern "C" int16_t SendToHost(char* data, int16_t length) {
  if (data == nullptr || length <= 0) return -1;
  Link& link = TheLink();
  std::lock_guard<std::mutex> lock(link.mutex);
  // Without a link the call fails without posting a notice.
  if (!link.channelUp.load()) return -1;
  // A closed agent would otherwise swallow the first text after it went.
  if (link.client.PeerClosed()) {
    DropLink(link, "send: the agent closed the link");
    return -1;
  }
  if (const int error = SendFrame(link, data, static_cast<std::size_t>(length)); error != 0) {
    DropLink(link, ErrorText("send", error));
    return -1;
  }
  return 1;
}

extern "C" int16_t DeinitializeHost(char*, int16_t) {
  Link& link = TheLink();
  std::lock_guard<std::mutex> lock(link.mutex);
  if (link.channelUp.exchange(false)) {
    link.callbacks.Post(CallbackKind::Connection, "Disconnected");
  }
  link.client.Close();
  link.initializeRequest.clear();
  link.initialised = false;
  return 1;
}

extern "C" int16_t SetTCPConnectTimeouts(int32_t connectMilliseconds, int32_t sendMilliseconds) {
  // Both values are checked before either is stored, so a refused call changes nothing.
  if (connectMilliseconds < 1 || sendMilliseconds < 1) return -1;
  Link& link = TheLink();
  link.connectTimeout.store(connectMilliseconds);
  link.sendTimeout.store(sendMilliseconds);
  return 1;
}
