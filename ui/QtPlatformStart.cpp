/*
 * Checks the environment before Qt is touched, then constructs the QApplication under a temporary
 * message handler. Both kinds of failure end in EndWithLine, so a caller that gets control back
 * has a working application object.
 */
#include "ui/QtPlatformStart.h"

#include <unistd.h>

#include <cstdlib>

#include "foundation/StandardError.h"

namespace {

constexpr char kProgram[] = "TarvenGateway";

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

void EndWithLine(const std::string& line) {
  TellStandardError(line);
  // Nothing of the gateway is made yet and Qt may be half made: no clean-up runs.
  _exit(1);
}

// Valid only while StartQtApplication constructs the application; the temporary handler passes
// other messages on through it.
QtMessageHandler g_previousHandler = nullptr;

// Qt's fatal message during the construction is its platform failing to start.
void PlatformStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Only a fatal message is taken over; warnings and the rest go on to the earlier handler, so
  // they still appear.
  if (type != QtFatalMsg) {
    if (g_previousHandler != nullptr) g_previousHandler(type, context, text);
    return;
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string line = std::string(kProgram) + ": the display could not be opened (";
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Names one setting, the first that is set in this order. With QT_QPA_PLATFORM=xcb and
  // DISPLAY=:0, the line shows only the former.
  if (IsSet(platform)) {
    line += std::string("QT_QPA_PLATFORM=") + platform;
  } else if (IsSet(display)) {
    line += std::string("DISPLAY=") + display;
  } else {
    line += std::string("WAYLAND_DISPLAY=") + (IsSet(wayland) ? wayland : "");
  }
  // Qt's own warnings before this one name the cause.
  (void)text;
  line += "): check DISPLAY or QT_QPA_PLATFORM, or start it with scripts/run.sh.";
  EndWithLine(line);
}

}  // namespace

std::string MissingDisplayLine(const char* display, const char* waylandDisplay,
                               const char* qtPlatform) {
  // One setting is enough to go on. Whether it works is found out only when Qt starts.
  if (IsSet(display) || IsSet(waylandDisplay) || IsSet(qtPlatform)) return {};
  return std::string(kProgram) +
         ": no display to show the window on: set DISPLAY (or WAYLAND_DISPLAY), or "
         "QT_QPA_PLATFORM=offscreen to run without a window, or start it with scripts/run.sh, "
         "which serves the window over VNC on 127.0.0.1 with a password.";
}

std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv) {
  const std::string missing = MissingDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                                 std::getenv("QT_QPA_PLATFORM"));
  if (!missing.empty()) EndWithLine(missing);
  g_previousHandler = qInstallMessageHandler(PlatformStartMessages);
  auto application = std::make_unique<QApplication>(argc, argv);
  // Put back at once, because a fatal message later in the run is no display failure and must not
  // end in that line.
  qInstallMessageHandler(g_previousHandler);
  g_previousHandler = nullptr;
  return application;
}
