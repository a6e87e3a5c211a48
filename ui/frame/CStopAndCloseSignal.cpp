#include "ui/frame/CStopAndCloseSignal.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/OperatorInterface.h"
#include "ui/frame/MainFrameCommands.h"

namespace {

// Made once and never closed: a handler running on any thread at any time, the
// process's end included, never writes into a descriptor number used again.
int WakeDescriptor() {
  static const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return descriptor;
}

extern "C" void RaiseStopAndClose(int) {
  const int saved = errno;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(WakeDescriptor(), &one, sizeof one);
  errno = saved;
}

void ClearWake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read_ = read(WakeDescriptor(), &count, sizeof count);
}

}  // namespace

CStopAndCloseSignal::CStopAndCloseSignal(CPostedMessageSink* mainWindow)
    : m_pcMainWindow(mainWindow) {
  const int descriptor = WakeDescriptor();
  if (descriptor < 0) return;
  ClearWake();  // a signal before this object belongs to no request of its own
  m_pcNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
  QObject::connect(m_pcNotifier.get(), &QSocketNotifier::activated, this, [this] {
    ClearWake();
    PostStopAndClose();
  });
  struct sigaction action {};
  action.sa_handler = &RaiseStopAndClose;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  m_bInstalled = sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

CStopAndCloseSignal::~CStopAndCloseSignal() = default;

void CStopAndCloseSignal::PostStopAndClose() {
  if (m_pcMainWindow == nullptr || m_bPosted) return;
  m_bPosted = true;
  PostedMessage message;
  message.message = WM_STOP_AND_CLOSE;
  m_pcMainWindow->PostMessage(std::move(message));
}
