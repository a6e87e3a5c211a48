// Helpers for the view tests: serving the interface thread until a condition holds,
// a main window with an MDI area, a recording main-window queue, a moderator
// published for the views, a time zone for one test, and the process's thread count.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "core/OperatorInterface.h"

// Serves posted events (deferred deletes included) until `done` holds; false after the time-out.
bool ServeUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Serves whatever is pending now, deferred deletes included.
void ServePending();

// Threads of this process now.
int ThreadCount();

struct MainWindowWithArea {
  MainWindowWithArea();
  QMainWindow window;
  QMdiArea* area;  // owned by the window
};

// The main window's queue as the frames see it: the messages posted, in order.
class RecordingPostedSink : public CPostedMessageSink {
 public:
  bool PostMessage(PostedMessage&& message) override {
    messages.push_back(message.message);
    return true;
  }
  std::vector<std::uint32_t> messages;
};

// A moderator without configuration (its construction lines are logged), feeding
// `viewManager`, published as m_pcFIXModerator for its lifetime.
class PublishedModerator {
 public:
  explicit PublishedModerator(CConnectionLogViewRefresher* viewManager);
  ~PublishedModerator();
  CFIXModerator& operator*() { return *moderator_; }
  CFIXModerator* operator->() { return moderator_.get(); }
  // The engine reports the session-mode marker, which switches the live mode.
  void ReportSessionMode(bool on);
  // A posted dealer event reaches the bookkeeping, keyed in `sessionMode`.
  StatusWord PostedDealerEvent(const std::string& groupId, const std::string& dealerId,
                               std::uint32_t status, std::uint16_t sessionMode,
                               const std::string& sessionId = "", std::uint32_t time = 0);

 private:
  std::unique_ptr<CFIXModerator> moderator_;
};

// Sets TZ for its lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();

 private:
  std::string previous_;
  bool hadPrevious_;
};

// Seconds since 1970 that name a wall time, counted as the engine counts its stamps.
std::uint32_t WallStamp(int year, int month, int day, int hour, int minute, int second);
