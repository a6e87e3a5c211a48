/*
 * Lets view tests turn the Qt event loop by hand, feed simulated engine messages to a published
 * moderator, and fix the time zone and time stamps. ServeUntil repeats ServePending until its
 * condition holds. PublishedModerator and ScopedTimeZone change state of the whole process, a
 * global pointer and TZ, so their lifetimes should nest and not overlap.
 */
#include "tests/ui/ViewTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/EngineSimulator.h"

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ServePending();
    // Tested after serving and before the deadline check, so even a zero time-out gives the
    // condition one chance. The short sleep below leaves other threads time to post.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ServePending() {
  QCoreApplication::processEvents();
  // Outside a running event loop processEvents does not carry out deleteLater requests, so they
  // are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int ThreadCount() {
  int count = 0;
  // Linux keeps one entry per thread in this directory.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

MainWindowWithArea::MainWindowWithArea() : area(new QMdiArea) {
  // The window takes ownership of the area, which was created without a parent.
  window.setCentralWidget(area);
  window.resize(1100, 700);
}

PublishedModerator::PublishedModerator(CConnectionLogViewRefresher* viewManager) {
  OperatorInterface seams;
  seams.viewManager = viewManager;
  moderator_ = std::make_unique<CFIXModerator>(seams);
  m_pcFIXModerator.store(moderator_.get());
}

PublishedModerator::~PublishedModerator() {
  moderator_.reset();
  m_pcFIXModerator.store(nullptr);
}

void PublishedModerator::ReportSessionMode(bool on) {
  InfoMessage marker = EngineSimulator::MakeInfoMessage(
      DealerEvent{.dealerKey = "M", .flag = on ? INFO_SESSION_MODE_ON : INFO_SESSION_MODE_OFF,
                  .type = 7});
  // The marker enters as raw received bytes, whereas PostedDealerEvent hands over an owned message
  // together with its session mode.
  moderator_->ProcessInformationReceived(reinterpret_cast<char*>(&marker), sizeof marker);
}

StatusWord PublishedModerator::PostedDealerEvent(const std::string& groupId,
                                                 const std::string& dealerId,
                                                 std::uint32_t status, std::uint16_t sessionMode,
                                                 const std::string& sessionId,
                                                 std::uint32_t time) {
  DealerEvent event{.dealerId = dealerId,
                    .groupId = groupId,
                    .dealerKey = dealerId.substr(0, 5),
                    .status = status,
                    .sessionId = sessionId,
                    .time = time};
  auto message = std::make_unique<InfoMessage>(EngineSimulator::MakeInfoMessage(event));
  return moderator_->ProcessPostedInformation(std::move(message), sizeof(InfoMessage),
                                              sessionMode);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  const char* previous = std::getenv("TZ");
  // Tells an unset TZ from an empty one, so the destructor can restore either. The value is copied
  // before setenv, which may invalidate the pointer from getenv.
  hadPrevious_ = previous != nullptr;
  if (hadPrevious_) previous_ = previous;
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadPrevious_) {
    setenv("TZ", previous_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The C library counts years from 1900 and months from 0. timegm reads the parts as UTC, so TZ has
// no effect: 1970-01-01 09:15:07 gives 33307.
std::uint32_t WallStamp(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::uint32_t>(timegm(&parts));
}
