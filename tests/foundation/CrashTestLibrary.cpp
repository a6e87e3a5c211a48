// A shared library of the crash handler's tests: its calls to sigaction and signal
// bind to whatever the program exports, as another library's would.
#include <signal.h>

extern "C" int LibraryTakeSignal(int signalNumber, void (*handler)(int),
                                 struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return sigaction(signalNumber, &action, previous);
}

extern "C" int LibraryQuerySignal(int signalNumber, struct sigaction* current) {
  return sigaction(signalNumber, nullptr, current);
}

extern "C" sighandler_t LibrarySetSignal(int signalNumber, sighandler_t handler) {
  return signal(signalNumber, handler);
}
