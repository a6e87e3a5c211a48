// Making the QApplication where no display may be had. Qt ends the process with
// abort() when its platform does not start, which the crash handler would take for
// a crash; here a missing display, or a platform that fails, is one line on
// standard error and exit 1. Main thread, before any QApplication exists.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

// The line for standard error when nothing names a display or a platform (null or
// empty stands for unset); empty when something does.
std::string MissingDisplayLine(const char* display, const char* waylandDisplay,
                               const char* qtPlatform);

// The QApplication from `argc` and `argv` (they must outlive it). When there is no
// display, or Qt's platform fails to start, writes its line and ends the process
// with exit 1; it does not return then.
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv);
