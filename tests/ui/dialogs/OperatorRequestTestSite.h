// A running gateway for the operator request dialogs: a logging front end in a
// temporary folder holding the three configuration files, a moderator that has read
// them (the broadcast and news-broadcast servers named) and is
// published as m_pcFIXModerator, its status bars on a main window so the link
// states can be set, the gateway state running, and a fresh stand-in engine. Boxes
// go to a recording presenter. Interface thread only.
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CFIXModerator.h"
#include "engine/EngineSimulator.h"
#include "tests/support/LogSite.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"
#include "ui/statusbar/CFIXStatusBarWindows.h"

// Keeps every box shown; a question is answered No.
class RecordingPresenter : public CMessageBoxPresenter {
 public:
  void ShowMessage(QWidget*, const QString&, const QString& text, MessageBoxIcon) override {
    shown.push_back(text.toStdString());
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  std::vector<std::string> shown;
};

// Serves whatever is pending on the interface thread now.
void ServePending();

class OperatorRequestSite {
 public:
  OperatorRequestSite();
  ~OperatorRequestSite();

  CFIXModerator& Moderator() { return *moderator_; }
  QMainWindow& MainWindow() { return window_; }
  CQtMessageBoxPrompter& Prompter() { return prompter_; }
  // The boxes shown so far (pending ones served first).
  std::vector<std::string> Boxes();
  // Link state of COMPONENT_BROADCAST or COMPONENT_NEWS_BROADCAST, set as the main
  // window's link events set it (the broadcast link stays down: its switch is always off).
  void SetLink(int component, bool up);
  // Stores a server as the moderator's record (the gateway briefly not running).
  void StoreServer(std::uint16_t code, std::string_view address, std::uint32_t tcpPort,
                   std::uint32_t udpPort);

 private:
  LogSite log_;
  QMainWindow window_;
  CFIXStatusBarWindows windows_{&window_};
  RecordingPresenter presenter_;
  CQtMessageBoxPrompter prompter_{&window_, &presenter_};
  std::unique_ptr<CFIXModerator> moderator_;
};

// The 5197 bytes of an envelope as the engine should see them, typed from the
// layout: header code 10129 at 0, the payload length at 32, the payload from 36.
class ExpectedEnvelope {
 public:
  explicit ExpectedEnvelope(std::uint32_t payloadLength);
  ExpectedEnvelope& U8(std::size_t payloadOffset, std::uint8_t value);
  ExpectedEnvelope& U16(std::size_t payloadOffset, std::uint16_t value);
  ExpectedEnvelope& U32(std::size_t payloadOffset, std::uint32_t value);
  ExpectedEnvelope& Text(std::size_t payloadOffset, std::string_view text);
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// The envelopes the engine received, oldest first.
std::vector<std::vector<unsigned char>> SentEnvelopes();
