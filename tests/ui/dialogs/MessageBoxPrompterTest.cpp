// The message boxes: boxes raised on any thread appear later on the interface thread
// in the order of the calls and nobody waits for them; a Yes/No question is asked on
// the interface thread only, with the answers scripted here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/ViewTestSupport.h"
#include "ui/dialogs/CQtMessageBoxPrompter.h"

namespace {

// Stands in for the real boxes: it records what the prompter hands over and answers questions from
// a queue. A test must load one answer for each question it expects to get here, because front()
// on an empty deque is undefined.
class ScriptedPresenter : public CMessageBoxPresenter {
 public:
  void ShowMessage(QWidget*, const QString& caption, const QString& text,
                   MessageBoxIcon icon) override {
    // Once false it stays false, so a single box shown from another thread is still seen at the
    // end of the test.
    onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
    // Kept as one string, so a comparison covers caption, text and icon together: "TarvenGateway:
    // worker 0 (!)".
    shown.push_back(caption.toStdString() + ": " + text.toStdString() +
                    (icon == MessageBoxIcon::Exclamation ? " (!)" : ""));
  }
  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    asked.push_back(caption.toStdString() + ": " + text.toStdString());
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> shown;
  std::vector<std::string> asked;
  std::deque<bool> answers;
  bool onInterfaceThread = true;
};

TEST(MessageBoxPrompter, BoxesFromAnyThreadAppearLaterOnTheInterfaceThreadInCallOrder) {
  ScriptedPresenter presenter;
  // The presenter is declared first, so it outlives the prompter that holds its address.
  CQtMessageBoxPrompter prompter(nullptr, &presenter);
  std::thread worker([&] {
    for (int box = 0; box < 50; ++box) {
      prompter.PostMessageBox("worker " + std::to_string(box), MessageBoxIcon::Exclamation);
    }
  });
  // Joining before the next post fixes the order: the worker's 50 boxes come first and "interface"
  // is the 51st.
  worker.join();
  prompter.PostMessageBox("interface", MessageBoxIcon::None);
  EXPECT_TRUE(presenter.shown.empty()) << "nothing is shown before the interface thread serves";
  ServePending();

  ASSERT_EQ(presenter.shown.size(), 51u);
  for (int box = 0; box < 50; ++box) {
    EXPECT_EQ(presenter.shown[static_cast<std::size_t>(box)],
              "TarvenGateway: worker " + std::to_string(box) + " (!)");
  }
  EXPECT_EQ(presenter.shown.back(), "TarvenGateway: interface");
  EXPECT_TRUE(presenter.onInterfaceThread);
}

TEST(MessageBoxPrompter, AQuestionIsAskedOnTheInterfaceThreadOnly) {
  ScriptedPresenter presenter;
  // Two answers for three calls: the worker's question must be turned down before it reaches the
  // presenter, which has no answer left for it.
  presenter.answers = {true, false};
  CQtMessageBoxPrompter prompter(nullptr, &presenter);
  EXPECT_TRUE(prompter.AskYesNo("Do you want to stop TARVEN Gateway?", "ULMA-TARVEN Gateway"));
  EXPECT_FALSE(prompter.AskYesNo("Again?", "ULMA-TARVEN Gateway"));
  // Starts as true, so the false checked below can only come from the call.
  bool fromWorker = true;
  std::thread worker([&] { fromWorker = prompter.AskYesNo("From a worker?", "caption"); });
  worker.join();
  EXPECT_FALSE(fromWorker);
  EXPECT_EQ(presenter.asked, (std::vector<std::string>{
                                 "ULMA-TARVEN Gateway: Do you want to stop TARVEN Gateway?",
                                 "ULMA-TARVEN Gateway: Again?"}));
}

TEST(MessageBoxPrompter, QtsOwnBoxIsOpenedWithoutWaitingForTheAnswer) {
  MainWindowWithArea main;
  // With no presenter given, the prompter raises a real QMessageBox, found below as a child of the
  // main window.
  CQtMessageBoxPrompter prompter(&main.window);
  prompter.PostMessageBox("Please check the Recovery Queues.", MessageBoxIcon::Exclamation);
  ServePending();
  QMessageBox* box = main.window.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Please check the Recovery Queues.");
  EXPECT_EQ(box->windowTitle(), "TarvenGateway");
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  // QPointer turns null when its object is destroyed, so the check below never touches a deleted
  // box.
  QPointer<QMessageBox> open = box;
  box->button(QMessageBox::Ok)->click();
  ServePending();
  EXPECT_TRUE(open.isNull()) << "the answered box deletes itself";
}

}  // namespace
