// The throttling dialog over the stand-in engine's table: the request bytes of a
// save and a delete, the enabling of Save and Delete, a No that sends nothing, the
// threshold box's keys, an empty or refused table, and the engine's own hold of its
// table against the dialog's walk and write.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/Pelgrane.h"
#include "foundation/CThreadSafeHash.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/CUserwiseThrottlingConfiguration.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The dialog of a site, initialised, with `dealerId` chosen.
struct OpenDialog {
  // Runs the dialog's initialisation directly, with no event loop, so the tests drive it call by
  // call. An empty id chooses no dealer and leaves the list as the initialisation filled it.
  explicit OpenDialog(DialogSite& site, const QString& dealerId = {})
      : dialog(nullptr, &site.prompter) {
    dialog.OnInitDialog();
    if (!dealerId.isEmpty()) {
      const int item = dialog.DealerList().findText(dealerId);
      // An expectation and not an assertion, because a fatal assertion returns from its function
      // and cannot be used in a constructor. A missing dealer still fails the test.
      EXPECT_GE(item, 0);
      dialog.DealerList().setCurrentIndex(item);
      // Setting the index from code does not emit activated, which Qt keeps for a choice made by
      // the user, so the signal is sent by hand to make the dialog load the dealer's threshold.
      emit dialog.DealerList().activated(item);
    }
  }
  CUserwiseThrottlingConfiguration dialog;
};

std::vector<EngineCall> Sends() {
  return EngineSimulator::Calls(EngineFunction::SendMessageToEngineFromGateway);
}

struct PayloadCase {
  const char* name;
  const char* dealerId;
  std::int32_t stored;
  const char* typed;  // null: Delete
  Bytes payload;      // the 37 bytes, typed from the record's layout
  std::int32_t storedAfter;
};

// Builds the expected record with every byte not named here zero. The dealer's five bytes start at
// 26, so byte 31 stays zero; the threshold takes 32 to 35, low byte first, and the action letter
// is the last byte. For instance 10128 is 0x2790, stored as 0x90 then 0x27.
Bytes Payload(std::initializer_list<unsigned char> dealer, std::initializer_list<unsigned char> threshold,
              unsigned char action) {
  Bytes bytes(37, 0);
  bytes[7] = 0x90;  // 10128
  bytes[8] = 0x27;
  std::copy(dealer.begin(), dealer.end(), bytes.begin() + 26);
  std::copy(threshold.begin(), threshold.end(), bytes.begin() + 32);
  bytes[36] = action;
  return bytes;
}

TEST(CUserwiseThrottlingConfiguration, SaveAndDeleteSendTheseBytes) {
  // The threshold bytes are worked out by hand: 2500 is 0x09C4, 600 is 0x0258 and 9999999 is
  // 0x98967F, each stored low byte first. A delete sends a threshold of 0 whatever was stored. The
  // literal holding 0xC9 is split in two because the digit after it would otherwise be read as
  // part of the escape.
  const std::vector<PayloadCase> cases = {
      {"save, id cut to 5", "DEALER1", 500, "2500",
       Payload({'D', 'E', 'A', 'L', 'E'}, {0xC4, 0x09, 0, 0}, 'U'), 2500},
      {"save of 7 digits", "XYZ12", 1, "9999999",
       Payload({'X', 'Y', 'Z', '1', '2'}, {0x7F, 0x96, 0x98, 0x00}, 'U'), 9999999},
      {"delete, short id", "AB", 70000, nullptr, Payload({'A', 'B', 0, 0, 0}, {0, 0, 0, 0}, 'D'), 0},
      // The engine's key bytes go back to it as they are, whatever their encoding.
      {"save, a byte from 0x80", "D\xC9" "1", 500, "600",
       Payload({'D', 0xC9, '1', 0, 0}, {0x58, 0x02, 0, 0}, 'U'), 600},
      {"delete, a key in UTF-8", "K\xC3\xA9", 70, nullptr,
       Payload({'K', 0xC3, 0xA9, 0, 0}, {0, 0, 0, 0}, 'D'), 0},
  };
  for (const PayloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSite site;
    EngineSimulator::SetThrottlingThreshold(c.dealerId, c.stored);
    // Latin-1 turns each byte into exactly one character, so a key with bytes from 0x80 up is
    // found in the list without being decoded as text.
    OpenDialog open(site, QString::fromLatin1(c.dealerId));
    CUserwiseThrottlingConfiguration& dialog = open.dialog;
    // The Yes must be queued before the click, because the question is asked and answered inside
    // it.
    site.boxes.answers = {true};
    if (c.typed != nullptr) {
      dialog.ThresholdBox().setText(QString::fromLatin1(c.typed));
      ASSERT_TRUE(dialog.SaveButton().isEnabled());
      dialog.SaveButton().click();
    } else {
      ASSERT_TRUE(dialog.DeleteButton().isEnabled());
      dialog.DeleteButton().click();
    }
    const std::vector<EngineCall> sends = Sends();
    ASSERT_EQ(sends.size(), 1u);
    const Bytes& sent = sends[0].buffer;
    // The whole message is checked in consecutive pieces: envelope code at 0, zeros from 2, the
    // payload length 37 at 32, the payload from 36 to 72, then zeros to the end. No byte is left
    // unchecked.
    ASSERT_EQ(sent.size(), 5197u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{0x91, 0x27})) << "envelope 10129";
    EXPECT_EQ(Bytes(sent.begin() + 2, sent.begin() + 32), Bytes(30, 0));
    EXPECT_EQ(Bytes(sent.begin() + 32, sent.begin() + 36), (Bytes{37, 0, 0, 0}));
    EXPECT_EQ(Bytes(sent.begin() + 36, sent.begin() + 73), c.payload);
    EXPECT_EQ(Bytes(sent.begin() + 73, sent.end()), Bytes(5197 - 73, 0));
    // Shows that the engine acted on the bytes, which the comparison of the buffer alone would
    // not.
    EXPECT_EQ(EngineSimulator::ThrottlingThreshold(c.dealerId), c.storedAfter);
    EXPECT_FALSE(dialog.SaveButton().isEnabled());
    // After a save there is still a threshold to delete; after a delete there is none, so both
    // buttons are off.
    EXPECT_EQ(dialog.DeleteButton().isEnabled(), c.typed != nullptr);
  }
}

using Step = std::function<void(DialogSite&, CUserwiseThrottlingConfiguration&)>;

// Makes a step that replaces the whole text. Setting the text skips the box's key handling, so
// letters can get in, as the row with 12abc needs.
Step Type(const char* text) {
  return [text](DialogSite&, CUserwiseThrottlingConfiguration& dialog) {
    dialog.ThresholdBox().setText(QString::fromLatin1(text));
  };
}

// Has the signature of a step, so the rows can name it directly.
void DeleteWithYes(DialogSite& site, CUserwiseThrottlingConfiguration& dialog) {
  site.boxes.answers = {true};
  dialog.DeleteButton().click();
}

struct EnablingCase {
  const char* name;
  std::int32_t stored;
  std::vector<Step> steps;
  bool save;
  bool del;
  const char* shown;
};

TEST(CUserwiseThrottlingConfiguration, SaveAndDeleteAreEnabledByWhatIsStoredAndTyped) {
  // The rows together show the rule. Save goes on when the number typed is neither 0 nor the
  // stored one, and off for 0 or an empty box; typing the stored value leaves it as it was, hence
  // off after an emptied box but on after 750. Delete depends on the stored threshold alone. The
  // box is emptied before 500 is typed because setting an unchanged text signals no change.
  const std::vector<EnablingCase> cases = {
      {"stored threshold shown", 500, {}, false, true, "500"},
      {"typed the stored value", 500, {Type(""), Type("500")}, false, true, "500"},
      {"typed another value", 500, {Type("750")}, true, true, "750"},
      {"typed another, then the stored one", 500, {Type("750"), Type("500")}, true, true, "500"},
      {"typed 0", 500, {Type("750"), Type("0")}, false, true, "0"},
      {"emptied", 500, {Type("750"), Type("")}, false, true, ""},
      {"pasted text is read by its leading digits", 500, {Type("12abc")}, true, true, "12abc"},
      {"after Delete", 500, {DeleteWithYes}, false, false, ""},
      {"after Delete, typed a value", 500, {DeleteWithYes, Type("20")}, true, false, "20"},
      {"stored 0 shown", 0, {}, false, false, ""},
  };
  for (const EnablingCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogSite site;
    EngineSimulator::SetThrottlingThreshold("DLR01", c.stored);
    OpenDialog open(site, "DLR01");
    for (const Step& step : c.steps) step(site, open.dialog);
    EXPECT_EQ(open.dialog.SaveButton().isEnabled(), c.save);
    EXPECT_EQ(open.dialog.DeleteButton().isEnabled(), c.del);
    EXPECT_EQ(open.dialog.ThresholdBox().text().toStdString(), c.shown);
    EXPECT_EQ(open.dialog.DealerList().currentText(), "DLR01");
  }
}

TEST(CUserwiseThrottlingConfiguration, AnsweringNoSendsNothingAndShowsTheStoredValueAgain) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "Save" : "Delete");
    DialogSite site;
    EngineSimulator::SetThrottlingThreshold("DLR01", 500);
    OpenDialog open(site, "DLR01");
    // A value other than the stored 500 enables Save, and in the Delete run it shows that a No
    // also throws away what was typed.
    open.dialog.ThresholdBox().setText("900");
    site.boxes.answers = {false};
    (save ? open.dialog.SaveButton() : open.dialog.DeleteButton()).click();
    EXPECT_EQ(site.boxes.asked, std::vector<std::string>{save ? "Do you want to save the changes?"
                                                              : "Are you sure you want to delete?"});
    EXPECT_TRUE(Sends().empty());
    EXPECT_EQ(EngineSimulator::ThrottlingThreshold("DLR01"), 500);
    EXPECT_EQ(open.dialog.ThresholdBox().text(), "500");
    EXPECT_FALSE(open.dialog.SaveButton().isEnabled());
    EXPECT_TRUE(open.dialog.DeleteButton().isEnabled());
  }
}

TEST(CUserwiseThrottlingConfiguration, TheThresholdBoxTakesSevenDigitsAndBackspaceOnly) {
  DialogSite site;
  EngineSimulator::SetThrottlingThreshold("DLR01", 0);
  OpenDialog open(site, "DLR01");
  CThrottlingByteCountEdit& box = open.dialog.ThresholdBox();
  // Of these keys only the digits 1 to 8 are candidates, and the eighth is turned away because
  // seven are already in the box.
  QTest::keyClicks(&box, "1a2 3-4.5678");
  EXPECT_EQ(box.text(), "1234567");
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), "123456");
  // From the start of the text the Delete key removes the 1, so 123456 becomes 23456: this key
  // edits the box as well as Backspace.
  QTest::keyClick(&box, Qt::Key_Home);
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_EQ(box.text(), "23456");
  EXPECT_TRUE(open.dialog.SaveButton().isEnabled());
}

TEST(CUserwiseThrottlingConfiguration, AnEmptyOrRefusedTableListsNothingAndIsStillReleased) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "empty");
    DialogSite site;
    if (refused) {
      // A dealer is stored, so an empty list in this run can only come from the refusal.
      EngineSimulator::SetThrottlingThreshold("DLR01", 500);
      EngineSimulator::SetResult(EngineFunction::GetDealerwiseThrottlingConfiguration,
                                 STATUS_FAILED);
    }
    OpenDialog open(site);
    EXPECT_EQ(open.dialog.DealerList().count(), 0);
    // A valid number is not enough: with no dealer listed, neither button may go on.
    open.dialog.ThresholdBox().setText("42");
    EXPECT_FALSE(open.dialog.SaveButton().isEnabled());
    EXPECT_FALSE(open.dialog.DeleteButton().isEnabled());
    open.dialog.OnCancel();
    // Exactly one release, even when the engine refused the table: none would leave it held, and
    // two would release it twice.
    EXPECT_EQ(EngineSimulator::CallCount(EngineFunction::CleanThrottlingConfiguration), 1u);
    EXPECT_FALSE(EngineSimulator::IsThrottlingTableHandedOut());
  }
}

// The engine keeps writing the dealer's record, under its table's lock, while the
// operator shows and saves thresholds: the dialog reads and writes that record under
// the same lock (the thread checker sees any access outside it).
TEST(CUserwiseThrottlingConfiguration, ThresholdsAreReadAndWrittenUnderTheTablesLock) {
  DialogSite site;
  EngineSimulator::SetThrottlingThreshold("DLR01", 500);
  OpenDialog open(site, "DLR01");
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    // Cycles through 1 to 1000 and never reaches 0, since 1000 % 1000 + 1 is 1 again, so the
    // dealer always has a threshold.
    for (std::int32_t threshold = 1; !stop.load(); threshold = threshold % 1000 + 1) {
      EngineSimulator::SetThrottlingThreshold("DLR01", threshold);
    }
  });
  for (int save = 0; save < 200; ++save) {
    // Values from 2000 to 2199 lie outside the engine's range and each is used once, so the number
    // typed always differs from the stored one.
    open.dialog.ThresholdBox().setText(QString::number(2000 + save));
    site.boxes.answers = {true};
    // The handler is called directly, since a click does nothing while the button is disabled.
    open.dialog.OnBnClickedSave();
    open.dialog.RefreshThrottlingInfo();
  }
  stop.store(true);
  // The thread uses stop by reference, so it must end before stop goes out of scope; destroying a
  // thread that was not joined would end the program.
  engine.join();
  EXPECT_EQ(Sends().size(), 200u);
}

// The engine hands its table out again (emptied and filled anew) while dialogs
// list its dealers: each walk holds the table, so each list is whole.
TEST(CUserwiseThrottlingConfiguration, EveryDealerIsListedWhileTheEngineRefillsItsTable) {
  DialogSite site;
  constexpr int kDealers = 300;
  for (int dealer = 0; dealer < kDealers; ++dealer) {
    // Gives ids D1000 to D1299, all distinct and five characters long, with thresholds 1 to 300,
    // none of them 0.
    EngineSimulator::SetThrottlingThreshold("D" + std::to_string(1000 + dealer), dealer + 1);
  }
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    while (!stop.load()) {
      CThreadSafeHash* table = nullptr;
      std::int32_t count = 0;
      GetDealerwiseThrottlingConfiguration(table, count);
    }
  });
  std::vector<int> listed;
  for (int run = 0; run < 20; ++run) {
    // A new dialog for each run, because the list is filled during initialisation.
    OpenDialog open(site);
    listed.push_back(open.dialog.DealerList().count());
    open.dialog.OnCancel();
  }
  stop.store(true);
  engine.join();
  // Compared after the join as a whole, so a walk cut short shows up as a count below 300 at its
  // run's place.
  EXPECT_EQ(listed, std::vector<int>(20, kDealers));
}

}  // namespace
