/*
 * Turns a termination signal into an ordinary posted message in two steps: the handler only writes
 * to a descriptor, and the notifier does the rest from the event loop.
 */
#include "ui/CStopAndCloseSignal.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "core/OperatorInterface.h"
#include "ui/MainFrameCommands.h"

namespace {
// The handler's only state: the descriptor it raises (-1 when none).
std::atomic<int> g_wakeDescriptor{-1};

// A signal handler may call only async-signal-safe functions; write is one, while posting a Qt
// event is not.
extern "C" void RaiseStopAndClose(int) {
  const int descriptor = g_wakeDescriptor.load();
  if (descriptor < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
}
}  // namespace

CStopAndCloseSignal::CStopAndCloseSignal(CPostedMessageSink* mainWindow)
    : m_pcMainWindow(mainWindow) {
  if (!m_cWake.IsValid()) return;
  m_pcNotifier = std::make_unique<QSocketNotifier>(m_cWake.Descriptor(), QSocketNotifier::Read);
  QObject::connect(m_pcNotifier.get(), &QSocketNotifier::activated, this, [this] {
    m_cWake.Clear();
    PostStopAndClose();
  });
  // Stored before the handlers are installed, so the first signal already finds a descriptor to
  // raise.
  g_wakeDescriptor.store(m_cWake.Descriptor());
  struct sigaction action {};
  action.sa_handler = &RaiseStopAndClose;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGINT is tried only if SIGTERM succeeded; m_bInstalled needs both.
  m_bInstalled = sigaction(SIGTERM, &action, &m_stPreviousTerm) == 0 &&
                 sigaction(SIGINT, &action, &m_stPreviousInt) == 0;
}

CStopAndCloseSignal::~CStopAndCloseSignal() {
  sigaction(SIGTERM, &m_stPreviousTerm, nullptr);
  sigaction(SIGINT, &m_stPreviousInt, nullptr);
  g_wakeDescriptor.store(-1);
}

void CStopAndCloseSignal::PostStopAndClose() {
  if (m_pcMainWindow == nullptr) return;
  PostedMessage message;
  message.message = WM_STOP_AND_CLOSE;
  m_pcMainWindow->PostMessage(std::move(message));
}
