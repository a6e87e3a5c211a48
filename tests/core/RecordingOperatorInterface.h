// Recorders for the core's ways into the operator interface: the status view behind
// the status-line hub, the message boxes, the main window's posted messages, the main
// frame's entry points and the connection-log feed. Each but the last (interface
// thread only) records what it is handed, in order, under its own lock, so worker
// and engine threads may call it while the test thread reads. The main window owns
// every posted message it took, with its record, until it goes or hands it over.
// The view, the main window and the main frame can be made to throw, as an
// allocation in the interface's code that runs out; the view can hold a caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "core/CStatusLineHub.h"
#include "core/OperatorInterface.h"
#include "engine/EngineMessages.h"
#include "foundation/CThreadSafeHash.h"

// A seam that, once told to, throws std::bad_alloc from every later call.
class ThrowingSeam {
 public:
  void ThrowFromCalls(bool on) { throwing_.store(on); }

 protected:
  void ThrowWhenTold() const {
    if (throwing_.load()) throw std::bad_alloc();
  }

 private:
  std::atomic<bool> throwing_{false};
};

class RecordingStatusView : public CStatusViewSink, public ThrowingSeam {
 public:
  StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t) override {
    ThrowWhenTold();
    std::unique_lock lock(mutex_);
    lines_.push_back(text);
    changed_.notify_all();
    if (!holdText_.empty() && text == holdText_) {
      held_ = true;
      changed_.notify_all();
      // Bounded, so a failed test cannot hang its worker for ever.
      changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
    }
    return result_;
  }
  // The caller that hands in a line equal to `text` is held inside the view until
  // Release; before any line is shown.
  void HoldOn(std::string text) {
    std::lock_guard lock(mutex_);
    holdText_ = std::move(text);
  }
  // Waits until a caller is held; false on time-out.
  bool WaitUntilHeld(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // Waits until a line equal to one of the texts has arrived; false on time-out.
  bool WaitForAnyOf(const std::vector<std::string>& texts,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const std::string& line : lines_) {
        for (const std::string& text : texts) {
          if (line == text) return true;
        }
      }
      return false;
    });
  }
  void SetResult(StatusWord result) {
    std::lock_guard lock(mutex_);
    result_ = result;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  StatusWord result_ = STATUS_OK;
  std::string holdText_;
  bool held_ = false;
  bool released_ = false;
};

class RecordingMessageBoxes : public CMessageBoxPrompter {
 public:
  struct Box {
    std::string text;
    MessageBoxIcon icon;
    bool operator==(const Box&) const = default;
  };
  void PostMessageBox(const std::string& text, MessageBoxIcon icon) override {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, icon});
  }
  std::vector<Box> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Box> boxes_;
};

class RecordingMainWindow : public CPostedMessageSink, public ThrowingSeam {
 public:
  // What was posted; the records stay with the window until it goes.
  struct Posted {
    std::uint32_t message;
    const InfoMessage* record;
    std::intptr_t lParam;
    std::uint16_t sessionMode;
  };
  bool PostMessage(PostedMessage&& message) override {
    ThrowWhenTold();
    std::lock_guard lock(mutex_);
    if (refuse_) return false;
    posted_.push_back(std::move(message));
    changed_.notify_all();
    return true;
  }
  std::vector<Posted> Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<Posted> seen;
    for (const PostedMessage& posted : posted_) {
      seen.push_back({posted.message, posted.record.get(), posted.lParam, posted.sessionMode});
    }
    return seen;
  }
  // Hands the posted messages over, oldest first, as the interface thread takes them.
  std::vector<PostedMessage> Take() {
    std::lock_guard lock(mutex_);
    std::vector<PostedMessage> taken = std::move(posted_);
    posted_.clear();
    return taken;
  }
  // Every later post fails, as when the window is gone.
  void Refuse() {
    std::lock_guard lock(mutex_);
    refuse_ = true;
  }
  bool WaitForCount(std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return posted_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<PostedMessage> posted_;
  bool refuse_ = false;
};

class RecordingMainFrame : public CMainFrameEntryPoints, public ThrowingSeam {
 public:
  void SetApplicationTitle(const std::string& version) override {
    ThrowWhenTold();
    std::lock_guard lock(mutex_);
    calls_.push_back("SetApplicationTitle(" + version + ")");
  }
  void DisableNonTransactionalRecoveryMenu(short code) override {
    ThrowWhenTold();
    std::lock_guard lock(mutex_);
    calls_.push_back("DisableNonTransactionalRecoveryMenu(" + std::to_string(code) + ")");
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The view manager's connection-log feed: each refresh as "record <key>" (the
// dealer key, or the session id when it has one) or "map <count>".
class RecordingConnectionLogView : public CConnectionLogViewRefresher {
 public:
  StatusWord RefreshConnectionLogView(CThreadSafeHash* dealerMap) override {
    refreshes_.push_back("map " + std::to_string(dealerMap->GetCount()));
    return result_;
  }
  StatusWord RefreshConnectionLogView(const UIConnectionStatus* record) override {
    UIConnectionStatus copy;
    std::memcpy(static_cast<void*>(&copy), record, sizeof copy);
    refreshes_.push_back("record " + std::string(copy.dealerKey));
    return result_;
  }
  std::vector<std::string> refreshes_;
  StatusWord result_ = STATUS_OK;
};

// The recorders and the hub over the view, as the application would build them.
struct RecordingOperatorInterface {
  RecordingStatusView view;
  RecordingMessageBoxes boxes;
  RecordingMainWindow mainWindow;
  RecordingMainFrame mainFrame;
  RecordingConnectionLogView connectionLog;
  CStatusLineHub hub{&view, nullptr};

  OperatorInterface Seams() { return {&hub, &boxes, &mainWindow, &mainFrame, &connectionLog}; }
};
