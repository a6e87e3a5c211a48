// The queue handler against real POSIX queues: open, close, create, and the
// recorded MSMQ codes and texts its callers report.
#include "core/CMSMQHandler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/MSMQErrorTable.h"
#include "platform/PosixQueue.h"
#include "platform/QueueName.h"
#include "tests/support/LogSite.h"
#include "tests/support/TestQueue.h"

namespace {

// Checks how the handler creates, opens and closes queues and which MSMQ code and text it records
// when it refuses. Calls answer 1 or 0 and leave the reason in the handler, so each reason is read
// from the same object, and a later success does not clear it. TestQueue supplies the names and
// counts messages without the handler; its count is -1 when the queue does not exist. Opening
// never creates, so a queue has to be made first, and it outlives the object that made it. The
// expected texts are compared exactly, uneven blanks included.
constexpr const char* kQueueExistsText =
    "0xC00E0005L  A queue with the same pathname is already registered.";
constexpr const char* kQueueNotFoundText = "0xC00E0003L The queue is not registered in the DS.";
constexpr const char* kInvalidHandleText = "0xC00E0007L   An invalid handle passed to a function.";
// The blank in front belongs to the text.
constexpr const char* kIllegalPathText = " 0xC00E0014L   Illegal queue path name.";

void MakeQueue(const TestQueue& name) {
  // Creates the queue without the handler under test; the object closes on return and the queue
  // stays.
  PosixQueue queue;
  ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Look), 0);
}

// Every code the table holds, in the table's order.
std::vector<std::uint32_t> TableCodes() {
  std::vector<std::uint32_t> codes;
  // Both ends are included, so a single code is written as a range from itself to itself.
  auto range = [&codes](std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t code = first; code <= last; ++code) codes.push_back(code);
  };
  range(0x400E0001, 0x400E0006);
  range(0x400E0009, 0x400E0009);
  // Low bytes of the 0xC00E codes, first and last of each run: {0x05, 0x09} stands for 0xC00E0005
  // to 0xC00E0009. The gaps are codes without a text, such as 0x04, which the next test expects to
  // be unknown.
  const std::uint32_t errors[][2] = {
      {0x01, 0x03}, {0x05, 0x09}, {0x0B, 0x0B}, {0x0D, 0x0D}, {0x10, 0x11}, {0x13, 0x14},
      {0x18, 0x28}, {0x2A, 0x2D}, {0x2F, 0x31}, {0x33, 0x33}, {0x35, 0x46}, {0x48, 0x4C},
      {0x4E, 0x4E}, {0x50, 0x51}, {0x55, 0x56}, {0x58, 0x58}, {0x5A, 0x69}};
  for (const auto& span : errors) range(0xC00E0000 | span[0], 0xC00E0000 | span[1]);
  return codes;
}

TEST(CMSMQHandlerErrors, EveryTableTextStartsWithItsCode) {
  const auto codes = TableCodes();
  // 7 codes from the 0x400E ranges and 84 from the spans; a change to the ranges has to change
  // this number too.
  ASSERT_EQ(codes.size(), 91u);
  CMSMQHandler handler;
  for (std::uint32_t code : codes) {
    handler.SetError(MSMQResult(code));
    char prefix[16];
    // Gives 2 + 8 + 1 = 11 characters, such as 0xC00E0001L, which is the 11 used in the checks
    // below.
    std::snprintf(prefix, sizeof prefix, "0x%08XL", code);
    std::string text = handler.GetErrorText();
    // These two texts begin with a blank; it is checked and removed so that the rest can be tested
    // like the others.
    if (code == 0xC00E0014 || code == 0xC00E0018) {
      ASSERT_EQ(text.substr(0, 1), " ") << text;
      text.erase(0, 1);
    }
    EXPECT_EQ(text.substr(0, 11), prefix) << text;
    // If nothing followed the code, the search would find no position and the difference would be
    // huge, which the upper limit of 4 then rejects.
    const std::size_t blanks = text.find_first_not_of(' ', 11) - 11;
    EXPECT_TRUE(blanks >= 1 && blanks <= 4) << text;
    EXPECT_GT(text.size(), 11 + blanks) << text;
    EXPECT_EQ(handler.GetErrorCode(), MSMQResult(code));
  }
}

TEST(CMSMQHandlerErrors, KnownTextsAndTheUnknownOnes) {
  struct Row {
    std::uint32_t code;
    const char* text;
  };
  const Row rows[] = {
      {0x400E0001, "0x400E0001L  One or more of the passed properties resulted in warning but the function completed."},
      {0xC00E0001, "0xC00E0001L Generic Error"},
      {0xC00E0005, kQueueExistsText},
      {0xC00E0006, "0xC00E0006L   An invalid parameter passed to a function."},
      {0xC00E0014, kIllegalPathText},
      {0xC00E001E, "0xC00E001EL  The given format name is invalid."},
      {0xC00E0069, "0xC00E0069L The remote machine is not available."},
      {0, "UnKnown Error."},
      {0xC00E0004, "UnKnown Error."},
      {0x12345678, "UnKnown Error."},
  };
  CMSMQHandler handler;
  for (const Row& row : rows) {
    handler.SetError(MSMQResult(row.code));
    EXPECT_STREQ(handler.GetErrorText(), row.text) << std::hex << row.code;
    // The code is kept as given even when the table has no text for it.
    EXPECT_EQ(handler.GetErrorCode(), MSMQResult(row.code));
  }
}

TEST(CMSMQHandlerCreate, CreatesALocalPrivateQueueOnceAndRefusesItThen) {
  TestQueue name("create");
  char formatName[256] = "untouched";
  std::uint32_t length = 0;
  {
    // The inner block destroys this handler, so the count after it shows that the queue stays
    // without it.
    CMSMQHandler handler;
    ASSERT_EQ(handler.CreateQueue(name.PathName().c_str(), formatName, &length), 1);
    EXPECT_STREQ(formatName, "untouched");  // a length of 0 asks for nothing
    EXPECT_EQ(length, 0u);
  }
  EXPECT_EQ(name.MessagesIn(), 0);  // the queue outlives its handler

  CMSMQHandler handler;
  EXPECT_EQ(handler.CreateQueue(name.PathName().c_str(), formatName, &length), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_EXISTS);
  EXPECT_EQ(static_cast<std::uint32_t>(handler.GetErrorCode()), 0xC00E0005u);
  EXPECT_STREQ(handler.GetErrorText(), kQueueExistsText);
}

// A queue that holds a message cannot be created again, so its message stays.
TEST(CMSMQHandlerCreate, AQueueHoldingAMessageIsRefusedAndKeepsIt) {
  TestQueue name("pending");
  {
    // Closed at the end of the block, so the refusal below comes from the queue's existence and
    // not from an open handle.
    PosixQueue queue;
    ASSERT_EQ(queue.Create(name.PosixName(), PosixQueue::Access::Send), 0);
    ASSERT_EQ(queue.Send("recovery message"), 0);
  }
  CMSMQHandler handler;
  char formatName[256] = {};
  std::uint32_t length = 0;
  EXPECT_EQ(handler.CreateQueue(name.PathName().c_str(), formatName, &length), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_EXISTS);
  // The refused creation neither emptied nor replaced the queue.
  EXPECT_EQ(name.MessagesIn(), 1);
}

TEST(CMSMQHandlerCreate, ReturnsTheFormatNameOnlyWhenItFits) {
  TestQueue name("format");
  const std::string expected = "DIRECT=OS:" + name.PathName();
  CMSMQHandler handler;
  {
    char small[8] = "keep";
    std::uint32_t length = sizeof small;
    // A buffer that is too small does not fail the creation; the queue is made and the buffer and
    // length stay as they were, so callers have to compare the length themselves.
    ASSERT_EQ(handler.CreateQueue(name.PathName().c_str(), small, &length), 1);
    EXPECT_STREQ(small, "keep");
    EXPECT_EQ(length, sizeof small);
  }
  // The call above did create the queue, and a second creation under the same name would be
  // refused.
  PosixQueue::Unlink(name.PosixName());
  char buffer[256];
  // Filled with x so that the string below ends correctly only if the handler writes the
  // terminator.
  std::memset(buffer, 'x', sizeof buffer);
  std::uint32_t length = sizeof buffer;
  ASSERT_EQ(handler.CreateQueue(name.PathName().c_str(), buffer, &length), 1);
  EXPECT_EQ(std::string(buffer), expected);
  // The returned length counts the terminator.
  EXPECT_EQ(length, expected.size() + 1);
}

TEST(CMSMQHandlerCreate, AMixedCasePathCreatesTheLowerCasedQueue) {
  TestQueue name("mixedcase");
  std::string upper = name.Name();
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Neither the host nor the capitals reach the POSIX name, so this path leads to the queue that
  // name stands for.
  const std::string path = "Other-Host\\PRIVATE$\\" + upper;
  CMSMQHandler handler;
  char formatName[4] = {};
  std::uint32_t length = 0;
  ASSERT_EQ(handler.CreateQueue(path.c_str(), formatName, &length), 1);
  EXPECT_EQ(name.MessagesIn(), 0);
}

TEST(CMSMQHandlerCreate, RefusesMissingArgumentsAndNamesThatAreNoPathNames) {
  TestQueue name("badcreate");
  CMSMQHandler handler;
  char formatName[8] = {};
  std::uint32_t length = 0;
  EXPECT_EQ(handler.CreateQueue(nullptr, formatName, &length), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(handler.CreateQueue(name.PathName().c_str(), nullptr, &length), 0);
  EXPECT_EQ(handler.CreateQueue(name.PathName().c_str(), formatName, nullptr), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_PARAMETER);

  // Creating takes path names alone, so both format names are refused, as are the empty name and
  // one without its private$ part. The last is 11 characters too long, the length of its prefix.
  const std::string refused[] = {
      "DIRECT=OS:.\\private$\\" + name.Name(),
      "PRIVATE=abc\\0000000a",
      "",
      name.Name(),
      ".\\private$\\" + std::string(kQueuePathMaxLength, 'a'),
  };
  for (const std::string& path : refused) {
    EXPECT_EQ(handler.CreateQueue(path.c_str(), formatName, &length), 0) << path;
    EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME) << path;
    EXPECT_STREQ(handler.GetErrorText(), kIllegalPathText);
  }
  // None of the refused calls left a queue behind.
  EXPECT_EQ(name.MessagesIn(), -1);
}

TEST(CMSMQHandlerOpen, AMissingQueueCannotBeOpenedEitherWay) {
  TestQueue name("missing");
  for (std::uint32_t mode : {QUEUE_MODE_RECEIVE, QUEUE_MODE_SEND}) {
    CMSMQHandler handler;
    EXPECT_EQ(handler.OpenQueue(name.PathName().c_str(), mode), 0) << mode;
    EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_NOT_FOUND);
    EXPECT_STREQ(handler.GetErrorText(), kQueueNotFoundText);
    // A failed open leaves no trace of the name and opens no cursors.
    EXPECT_EQ(handler.GetCurrentFormatName(), "");
    EXPECT_EQ(handler.GetOpenReceiveCursorCount(), 0u);
  }
  EXPECT_EQ(name.MessagesIn(), -1);  // opening never creates
}

TEST(CMSMQHandlerOpen, ReceivingOpensSixCursorsAndClosesInTheCallersOrder) {
  TestQueue name("receive");
  MakeQueue(name);
  CMSMQHandler handler;
  ASSERT_EQ(handler.OpenQueue(name.PathName().c_str(), QUEUE_MODE_RECEIVE), 1);
  EXPECT_EQ(handler.GetCurrentFormatName(), "DIRECT=OS:" + name.PathName());
  EXPECT_EQ(handler.GetOpenReceiveCursorCount(), CMSMQHandler::kReceiveCursorCount);
  // The cursors are closed before the queue they belong to.
  EXPECT_EQ(handler.CloseReceiveCursors(), 1);
  EXPECT_EQ(handler.GetOpenReceiveCursorCount(), 0u);
  EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_RECEIVE), 1);
  // Nothing has failed on this handler so far, so the code still has its starting value.
  EXPECT_EQ(handler.GetErrorCode(), 0);

  // The queue is closed once; a second close is refused.
  EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_RECEIVE), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  EXPECT_STREQ(handler.GetErrorText(), kInvalidHandleText);
}

TEST(CMSMQHandlerOpen, SendingOpensTheSendHandleOnly) {
  TestQueue name("send");
  MakeQueue(name);
  CMSMQHandler handler;
  ASSERT_EQ(handler.OpenQueue(name.PathName().c_str(), QUEUE_MODE_SEND), 1);
  EXPECT_EQ(handler.GetOpenReceiveCursorCount(), 0u);
  // The two handles are separate: refusing to close the one never opened leaves the send handle
  // open for the close below.
  EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_RECEIVE), 0);  // never opened for receiving
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_SEND), 1);
  EXPECT_EQ(name.MessagesIn(), 0);
}

TEST(CMSMQHandlerOpen, ClosingASendHandleNeverOpenedIsRefused) {
  CMSMQHandler handler;
  EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_SEND), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_HANDLE);
  EXPECT_STREQ(handler.GetErrorText(), kInvalidHandleText);
}

// Only names holding one of the three markers, written in capitals, are format
// names; anything else must be a path name.
TEST(CMSMQHandlerOpen, FormatNamesAreTakenOnlyWithTheirMarkers) {
  TestQueue name("format");
  MakeQueue(name);
  struct Case {
    std::string name;
    std::int32_t result;  // MQ_OK when it opens
  };
  // DIRECT=OS: is no marker here although the handler derives names in that form, so it is read as
  // a path and refused. PUBLIC= is a marker, so that name gets as far as looking for a queue.
  // PRIVATE= is a marker as well, but what follows it names no queue. The path with PRIVATE$ has
  // no marker and opens in lower case.
  const Case cases[] = {
      {"DIRECT=TCP:127.0.0.1\\private$\\" + name.Name(), MQ_OK},
      {"direct=tcp:127.0.0.1\\private$\\" + name.Name(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME},
      {"DIRECT=OS:.\\private$\\" + name.Name(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME},
      {"other-host\\PRIVATE$\\" + name.Name(), MQ_OK},
      {"PUBLIC=" + name.Name(), MQ_ERROR_QUEUE_NOT_FOUND},
      {"PRIVATE=machine-id", MQ_ERROR_ILLEGAL_FORMATNAME},
      {"", MQ_ERROR_ILLEGAL_QUEUE_PATHNAME},
      {name.Name(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME},
  };
  for (const Case& entry : cases) {
    CMSMQHandler handler;
    const int opened = handler.OpenQueue(entry.name.c_str(), QUEUE_MODE_RECEIVE);
    if (entry.result == MQ_OK) {
      EXPECT_EQ(opened, 1) << entry.name << " " << handler.GetErrorText();
      // A format name is kept exactly as given, while a path name gets DIRECT=OS: in front.
      if (entry.name.find("DIRECT=TCP:") == 0) {
        EXPECT_EQ(handler.GetCurrentFormatName(), entry.name);
      }
    } else {
      EXPECT_EQ(opened, 0) << entry.name;
      EXPECT_EQ(handler.GetErrorCode(), entry.result) << entry.name;
      EXPECT_EQ(handler.GetCurrentFormatName(), "") << entry.name;
    }
  }
  CMSMQHandler handler;
  EXPECT_EQ(handler.OpenQueue(nullptr, QUEUE_MODE_SEND), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_INVALID_PARAMETER);
}

// A name longer than the handler's 99 characters is refused, not cut into the name
// of the queue its first 99 characters spell.
TEST(CMSMQHandlerOpen, AnOverLongNameIsRefusedNotCut) {
  TestQueue name("long");
  const std::string prefix = name.PathName();
  // Pads the path with z to exactly the longest length that can be opened.
  const std::string fits = prefix + std::string(kOpenQueueNameMaxLength - prefix.size(), 'z');
  ASSERT_EQ(fits.size(), kOpenQueueNameMaxLength);
  // Skips the 11 characters of the path's prefix; what remains follows /private$. in the POSIX
  // name.
  const std::string posixName = "/private$." + fits.substr(11);
  PosixQueue queue;
  ASSERT_EQ(queue.Create(posixName, PosixQueue::Access::Look), 0);

  CMSMQHandler handler;
  EXPECT_EQ(handler.OpenQueue(fits.c_str(), QUEUE_MODE_RECEIVE), 1);
  // If the name were cut to its limit, this would open the queue just created and return 1.
  EXPECT_EQ(handler.OpenQueue((fits + "z").c_str(), QUEUE_MODE_RECEIVE), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_QUEUE_PATHNAME);
  // 28 + 80 = 108 characters, over the limit; the code differs from the one above because the
  // marker makes it a format name.
  const std::string formatName = "DIRECT=TCP:1.2.3.4\\private$\\" + std::string(80, 'z');
  EXPECT_EQ(handler.OpenQueue(formatName.c_str(), QUEUE_MODE_SEND), 0);
  EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_ILLEGAL_FORMATNAME);
  // This queue has the padded name, which the TestQueue object does not know, so it is removed by
  // hand.
  PosixQueue::Unlink(posixName);
}

// A success leaves the recorded failure for the caller; the handler writes no log line.
TEST(CMSMQHandlerOpen, SuccessKeepsTheLastFailureAndNothingIsLogged) {
  LogSite site;
  TestQueue present("present");
  TestQueue missing("absent");
  MakeQueue(present);
  {
    CMSMQHandler handler;
    EXPECT_EQ(handler.OpenQueue(missing.PathName().c_str(), QUEUE_MODE_RECEIVE), 0);
    // This success must leave the code and text of the failed open before it untouched.
    EXPECT_EQ(handler.OpenQueue(present.PathName().c_str(), QUEUE_MODE_SEND), 1);
    EXPECT_EQ(handler.GetErrorCode(), MQ_ERROR_QUEUE_NOT_FOUND);
    EXPECT_STREQ(handler.GetErrorText(), kQueueNotFoundText);
    char formatName[4] = {};
    std::uint32_t length = 0;
    // This call and the next are refused, so the empty log covers failures as well as successes.
    EXPECT_EQ(handler.CreateQueue(present.PathName().c_str(), formatName, &length), 0);
    EXPECT_EQ(handler.CloseQueue(QUEUE_MODE_RECEIVE), 0);
  }
  // Read after the block, so anything the handler's destructor logged would show up too.
  EXPECT_TRUE(site.LogLines().empty());
}

}  // namespace
