// Recorders for the core's ways into the operator interface: the status view behind
// the status-line hub, the message boxes and the main window's posted messages.
// Each records what it is handed, in order, under its own lock, so worker and engine
// threads may call it while the test thread reads. The main window owns every
// posted record it took and releases it when it goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "core/CStatusLineHub.h"
#include "core/OperatorInterface.h"
#include "engine/EngineMessages.h"

class RecordingStatusView : public CStatusViewSink {
 public:
  StatusWord DisplayStatusInformation(const std::string& text, std::uint32_t) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
    changed_.notify_all();
    return result_;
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

class RecordingMainWindow : public CPostedMessageSink {
 public:
  struct Posted {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  ~RecordingMainWindow() override {
    for (const Posted& posted : posted_) Release(posted);
  }
  bool PostMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    posted_.push_back({message, wParam, lParam});
    return true;
  }
  std::vector<Posted> Messages() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }

 private:
  // The heap records that travel with the posted messages.
  static void Release(const Posted& posted) {
    switch (posted.message) {
      case WM_CONNECT_EVENT_INFO:
      case WM_BCAST_CONNECT_INFO:
      case WM_NEWS_BCAST_CONNECT_INFO:
      case WM_OMS_CONNECT_INFO:
        delete reinterpret_cast<InfoMessage*>(posted.wParam);
        break;
      case WM_ENGINE_VERSION_INFO:
        delete reinterpret_cast<std::string*>(posted.wParam);
        break;
      default:
        break;
    }
  }

  mutable std::mutex mutex_;
  std::vector<Posted> posted_;
};

// The three recorders and the hub over the view, as the application would build them.
struct RecordingOperatorInterface {
  RecordingStatusView view;
  RecordingMessageBoxes boxes;
  RecordingMainWindow mainWindow;
  CStatusLineHub hub{&view, nullptr};

  OperatorInterface Seams() { return {&hub, &boxes, &mainWindow}; }
};
