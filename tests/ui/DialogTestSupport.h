// Helpers for the dialog tests: scripted message boxes, a stand-in for the main
// frame's part of a dialog's run (its command and its handler of the closing
// message), and a site with a log, a fresh stand-in engine and a published
// moderator whose dialog manager makes the Qt dialogs.
#pragma once

#include <QDialog>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CFIXModerator.h"
#include "core/OperatorInterface.h"
#include "engine/EngineSimulator.h"
#include "tests/support/LogSite.h"
#include "tests/ui/ViewTestSupport.h"
#include "ui/CPostedMessageEvent.h"
#include "ui/dialogs/CFIXDialogManagerWindows.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"

// Records the boxes and answers the questions from a script (No once it runs out).
class ScriptedBoxes : public CMessageBoxPresenter {
 public:
  void ShowMessage(QWidget*, const QString&, const QString& text, MessageBoxIcon) override {
    shown.push_back(text.toStdString());
  }
  bool AskYesNo(QWidget*, const QString&, const QString& text) override {
    asked.push_back(text.toStdString());
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> shown;
  std::vector<std::string> asked;
  std::deque<bool> answers;
};

// The connection-log feed, which the dealer events need and these tests do not look at.
class IgnoredConnectionLog : public CConnectionLogViewRefresher {
 public:
  StatusWord RefreshConnectionLogView(CThreadSafeHash*) override { return STATUS_OK; }
  StatusWord RefreshConnectionLogView(const UIConnectionStatus*) override { return STATUS_OK; }
};

enum class DialogKind { ConnectionHistory, Throttling };

// What the main frame does around a dialog: its command sets the state word to
// opening, runs the dialog and sets it to open; its handler of the closing message
// calls the Destroy pass-through and sets the state word to closed.
class MainFrameStandIn : public QObject {
 public:
  explicit MainFrameStandIn(CFIXModerator& moderator) : moderator_(moderator) {}

  // The command; `whileRunning` runs inside the dialog's modal loop.
  StatusWord RunCommand(DialogKind kind, std::function<void(QDialog&)> whileRunning);
  std::uint32_t State(DialogKind kind) const;

  // The closing messages handled, in order, and whether each came after its command returned.
  std::vector<std::uint32_t> handled;
  std::vector<bool> handledAfterCommand;

 protected:
  bool event(QEvent* event) override;

 private:
  void SetState(DialogKind kind, std::uint32_t state);

  CFIXModerator& moderator_;
  bool commandRunning_ = false;
};

// A log, a fresh engine, a moderator published as m_pcFIXModerator whose dialog
// manager makes the Qt dialogs, and the main frame's stand-in.
class DialogSite {
 public:
  DialogSite();
  ~DialogSite();

  CFIXModerator& Moderator() { return *moderator; }
  // Hands a dealer event to the bookkeeping as the main window's handler does.
  void ReportDealerEvent(const std::string& groupId, const std::string& dealerId,
                         std::uint32_t status, std::uint32_t time,
                         const std::string& address = "", const std::string& dealerKey = "");

  LogSite log;
  ScriptedBoxes boxes;
  CQtMessageBoxPrompter prompter{nullptr, &boxes};
  IgnoredConnectionLog connectionLog;
  PublishedModerator moderator{&connectionLog};
  MainFrameStandIn frame{*moderator};
  CQtPostedMessageSink frameQueue{&frame};
  CFIXDialogManagerWindows windows{&frameQueue, &prompter};
};

// The modal dialog on top now, or null.
QDialog* ActiveDialog();
