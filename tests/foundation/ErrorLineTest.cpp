// The error and thread-state lines as they stand in the log.
#include <gtest/gtest.h>

#include <string>

#include "foundation/BoundedText.h"
#include "foundation/CErrorLogger.h"
#include "foundation/ErrorReport.h"
#include "tests/support/LogSite.h"

namespace {

// One row of the table below. The title also becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct LineCase {
  const char* title;
  std::uint32_t systemError;
  std::int32_t code;
  std::int32_t severity;
  const char* message;
  const char* expected;
};

// GoogleTest finds this by argument type and prints the title for a failed row instead of the
// struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.title; }

class ErrorLineTest : public ::testing::TestWithParam<LineCase> {};

// The fields stand in the order time, code text, system error, class, function, severity, message,
// with " | " between them. An empty field keeps its bars, so a reader can still split the line by
// position.
TEST_P(ErrorLineTest, FormatsTheSevenFields) {
  // Declared before the site, so the fixed time outlasts it: locals are destroyed in reverse
  // order. Hour 9, minute 5 and second 7 must come out padded, as "09 : 05 : 07".
  FixedClock clock(2023, 7, 20, 9, 5, 7);
  LogSite site;
  const LineCase& c = GetParam();
  ErrorRecord record;
  CopyBoundedText(record.className, "CDrainer");
  CopyBoundedText(record.functionName, "CreateDrainerFramework");
  record.systemError = c.systemError;
  record.errorCode = c.code;
  record.severity = c.severity;
  CopyBoundedText(record.message, c.message);
  ASSERT_TRUE(site.FrontEnd().LogError(&record).Succeeded());
  EXPECT_EQ(site.LogLines(), std::vector<std::string>{c.expected});
}

// Lines are compared byte for byte, down to the space after the last bar when the message is
// empty. A system error of 0 leaves its field blank, and a longer one keeps its leading digits:
// 3221225477 becomes 32212254. Codes such as -9990 and -9991 share the text of the unset code, and
// a severity with no text of its own, such as -492, reads like the undefined one.
const LineCase kLineCases[] = {
    {"defaults", 0, ERROR_CODE_UNSET, SEVERITY_UNDEFINED, "",
     "09 : 05 : 07 | Error occured. |  | CDrainer | CreateDrainerFramework | Undefined Severity | "},
    {"very_high_with_system_error", 2, -9991, SEVERITY_VERY_HIGH, "",
     "09 : 05 : 07 | Error occured. | 2 | CDrainer | CreateDrainerFramework | Very High Severity | "},
    {"pending_code", 0, ERROR_CODE_PENDING, SEVERITY_HIGH, "CleanUp failed.",
     "09 : 05 : 07 | Error code pending. |  | CDrainer | CreateDrainerFramework | High Severity | CleanUp failed."},
    {"no_code_text", 0, ERROR_CODE_NO_TEXT, SEVERITY_NORMAL, "x",
     "09 : 05 : 07 |  |  | CDrainer | CreateDrainerFramework | Normal Severity | x"},
    {"long_system_error_keeps_eight_digits", 3221225477u, -9990, SEVERITY_LOW, "",
     "09 : 05 : 07 | Error occured. | 32212254 | CDrainer | CreateDrainerFramework | Low Severity | "},
    {"informational", 0, -9990, SEVERITY_INFORMATIONAL, "",
     "09 : 05 : 07 | Error occured. |  | CDrainer | CreateDrainerFramework | Informational. | "},
    {"api_request", 0, -9990, SEVERITY_API_REQUEST, "",
     "09 : 05 : 07 | Error occured. |  | CDrainer | CreateDrainerFramework | API-Req :  | "},
    {"api_response", 0, -9990, SEVERITY_API_RESPONSE, "",
     "09 : 05 : 07 | Error occured. |  | CDrainer | CreateDrainerFramework | API-Resp :  | "},
    {"unknown_severity", 0, -9990, -492, "",
     "09 : 05 : 07 | Error occured. |  | CDrainer | CreateDrainerFramework | Undefined Severity | "},
};

INSTANTIATE_TEST_SUITE_P(Lines, ErrorLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The fields before the severity are enough to pass the limit: the class and function names alone
// bring up to 256 characters each, and the time, the code text and the bars come on top. The cut
// therefore falls before the severity.
TEST(ErrorLine, ALineOverLongIsCutAt511CharactersAndStillEndsWithCrLf) {
  LogSite site;
  ErrorRecord record;
  CopyBoundedText(record.className, std::string(256, 'c'));
  CopyBoundedText(record.functionName, std::string(256, 'f'));
  CopyBoundedText(record.message, std::string(256, 'm'));
  site.FrontEnd().LogError(&record);
  site.ShutDown();
  const auto files = FilesIn(site.LogFolder());
  ASSERT_EQ(files.size(), 1u);
  const std::string content = ReadFile(files[0]);
  // The limit counts the text alone. CR and LF come on top, which makes 513 bytes in the file.
  ASSERT_EQ(content.size(), 511u + 2u);
  EXPECT_EQ(content.substr(511), "\r\n");
  EXPECT_EQ(content.find("Undefined Severity"), std::string::npos);  // cut before it
}

// Every field first gets a value other than its cleared one, so a field that Reset skipped would
// show. The display flag goes back to -1, not to 0.
TEST(ErrorLine, ResetKeepsTheNamesAndClearsTheRest) {
  ErrorRecord record;
  CopyBoundedText(record.className, "CDrainer");
  CopyBoundedText(record.functionName, "AddToStore");
  record.systemError = 5;
  record.errorCode = -9950;
  record.severity = SEVERITY_HIGH;
  record.displayFlag = 1;
  CopyBoundedText(record.message, "text");
  record.Reset();
  EXPECT_STREQ(record.className, "CDrainer");
  EXPECT_STREQ(record.functionName, "AddToStore");
  EXPECT_EQ(record.systemError, 0u);
  EXPECT_EQ(record.errorCode, ERROR_CODE_UNSET);
  EXPECT_EQ(record.severity, SEVERITY_UNDEFINED);
  EXPECT_EQ(record.displayFlag, -1);
  EXPECT_EQ(FieldText(record.message), "");
}

// A front end and its log exist, but the global no longer points at it (as after the
// application deleted it): a report reaches neither its queue nor any file.
TEST(ErrorLine, WithoutAFrontEndAReportQueuesNothing) {
  // With no writer running, a queued report stays queued, so anything the ignored calls had added
  // would still turn up in the lines read at the end.
  LogSite site(/*startWriter=*/false);
  ErrorReport report("CDrainer", "AddToStore");
  report.Report(-9950, SEVERITY_VERY_HIGH, "while it was there");
  m_pcUtilityManager.store(nullptr);
  EXPECT_FALSE(ErrorReport::HasFrontEnd());
  // The same report object worked a moment ago, so this shows that the global is looked up at each
  // report and not remembered from construction. The next line covers an object made while the
  // global is null.
  report.Report(-9950, SEVERITY_VERY_HIGH, "ignored");
  ErrorReport("CDrainer", "RemoveFromStore").Report(-9950, SEVERITY_VERY_HIGH, "ignored");
  // Put back before the lines are read, because that step deletes the front end and the global
  // should point at it by then.
  m_pcUtilityManager.store(&site.FrontEnd());
  // Deleting the front end writes whatever it had queued.
  EXPECT_EQ(Messages(site.LogLines()), std::vector<std::string>{"while it was there"});
  EXPECT_EQ(FilesIn(site.Directory()), std::vector<std::filesystem::path>{});
}

// Text from outside holds whatever it likes; in the log it stays on its one line and
// shows what it held, backslashes as they are (queue paths read as the site wrote
// them). The status-line road takes the text as it is, so the table uses it; the
// error and thread-state roads follow.
TEST(VisibleLine, ControlCharactersAreWrittenAsEscapesWithinTheLine) {
  struct Case {
    const char* title;
    std::string text;
    std::string line;
  };
  // CR, LF and tab become two characters, other control characters and 0x7F become four with
  // upper-case hex digits. An escape is never split at the 511 limit: 509 + 2 and 507 + 4 just
  // fit, while 510 + 2 and 508 + 4 make 512, so the escape is dropped. The text after a dropped
  // escape goes too, even the single "b" that would have fitted.
  const Case cases[] = {
      {"a forged line", "queue\r\n09 : 05 : 07 | Error occured. | forged",
       "queue\\r\\n09 : 05 : 07 | Error occured. | forged"},
      {"a bare line feed and tab", "a\nb\tc", "a\\nb\\tc"},
      {"other control characters", "\x1b[2J\x01\x1f\x7f", "\\x1B[2J\\x01\\x1F\\x7F"},
      {"a queue path", ".\\private$\\refresh", ".\\private$\\refresh"},
      {"a backslash before a line end", "path\\\r\n", "path\\\\r\\n"},
      {"backslashes fill the line", std::string(600, '\\'), std::string(511, '\\')},
      {"bytes from 0x80 up are kept", "5 \xe2\x82\xac", "5 \xe2\x82\xac"},
      {"an escape that just fits", std::string(509, 'a') + "\n", std::string(509, 'a') + "\\n"},
      {"an escape one short is left out whole", std::string(510, 'a') + "\nb",
       std::string(510, 'a')},
      {"a hex escape that fits", std::string(507, 'a') + "\x01", std::string(507, 'a') + "\\x01"},
      {"a hex escape one short is left out whole", std::string(508, 'a') + "\x01",
       std::string(508, 'a')},
      {"a line of line feeds", std::string(511, '\n'), [] {
         // 255 escapes of two characters make 510. One more would need 512, so this line ends one
         // character short of the limit.
         std::string escaped;
         for (int i = 0; i < 255; ++i) escaped += "\\n";
         return escaped;
       }()},
  };
  LogSite site;
  // The same length goes with every text, and the expected lines run far past 40 characters, so it
  // does not bound what is logged.
  const std::int32_t length = 40;
  for (const Case& c : cases) site.FrontEnd().LogErrorString(c.text.c_str(), &length);
  const auto lines = site.LogLines();
  // A line feed that got through unescaped would split its line and raise this count. Equal sizes
  // also keep the indexing below in range.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].title);
    EXPECT_EQ(lines[i], cases[i].line);
    EXPECT_LE(lines[i].size(), 511u);
  }
}

TEST(VisibleLine, ErrorAndThreadStateLinesAreEscapedToo) {
  FixedClock clock(2023, 7, 20, 9, 5, 7);
  LogSite site(/*startWriter=*/false);
  ThreadInfoRecord thread;
  thread.threadId = 4312;
  // A thread record carries its own time. Taking it from the fixed clock gives this line the same
  // time as the error line after it.
  thread.time = static_cast<std::uint32_t>(clock.Seconds());
  thread.state = THREAD_STATE_CREATED;
  CopyBoundedText(thread.name, "Engine\r\nX");
  ASSERT_TRUE(site.FrontEnd().LogThreadInformation(&thread).Succeeded());
  ErrorReport report("CDBHandler", "CheckRecoveryQueues");
  report.Report(-9930, SEVERITY_HIGH, "OpenQueue fails for '.\\private$\\q\r\n09 : 05 : 07 | x'");
  // Both lines come out in the order they were logged. The queue path keeps its single
  // backslashes, while the CR LF behind it turns into visible escapes.
  EXPECT_EQ(site.LogLines(),
            (std::vector<std::string>{
                "09 : 05 : 07 | 4312 | Engine\\r\\nX | Thread created. |",
                "09 : 05 : 07 | Error occured. |  | CDBHandler | CheckRecoveryQueues | High Severity | "
                "OpenQueue fails for '.\\private$\\q\\r\\n09 : 05 : 07 | x'"}));
}

struct StateCase {
  std::uint32_t state;
  const char* text;
};

// The invalid state and a number that is no known state, here 9, have different texts, and both
// are still logged with success.
TEST(ThreadStateLine, ShowsTimeIdNameAndStateEndingWithABar) {
  const StateCase cases[] = {
      {THREAD_STATE_INVALID, "Invalid thread state."},
      {THREAD_STATE_CREATED, "Thread created."},
      {THREAD_STATE_QUEUE_CREATED, "Thread's message queue created."},
      {THREAD_STATE_ABOUT_TO_EXIT, "Thread about to exit."},
      {THREAD_STATE_TERMINATED, "Thread terminated."},
      {THREAD_STATE_QUEUE_ERROR, "Thread terminated due to error in threads queue."},
      {9, "Invalid case."},
  };
  FixedClock clock(2023, 7, 20, 9, 5, 7);
  LogSite site(/*startWriter=*/false);  // the lines do not wait for the writer
  for (const StateCase& c : cases) {
    ThreadInfoRecord record;
    record.threadId = 4312;
    record.time = static_cast<std::uint32_t>(clock.Seconds());
    // The kind is set but appears nowhere in the expected line, which shows only time, id, name
    // and state.
    record.kind = THREAD_KIND_DRAINER;
    record.state = c.state;
    CopyBoundedText(record.name, "FIXGateway");
    ASSERT_TRUE(site.FrontEnd().LogThreadInformation(&record).Succeeded());
  }
  const auto lines = site.LinesNow();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], std::string("09 : 05 : 07 | 4312 | FIXGateway | ") + cases[i].text + " |");
  }
}

// The leading digits of the id are kept, so 12345678 and 12345699 would both read 123456 in the
// log.
TEST(ThreadStateLine, CutsTheIdToSixDigitsAndTheNameTo32Characters) {
  FixedClock clock(2023, 7, 20, 9, 5, 7);
  LogSite site(/*startWriter=*/false);
  ThreadInfoRecord record;
  record.threadId = 12345678;  // Linux thread ids often pass six digits
  record.time = static_cast<std::uint32_t>(clock.Seconds());
  record.state = THREAD_STATE_CREATED;
  CopyBoundedText(record.name, std::string(40, 'n'));
  site.FrontEnd().LogThreadInformation(&record);
  EXPECT_EQ(site.LinesNow(),
            std::vector<std::string>{"09 : 05 : 07 | 123456 | " + std::string(32, 'n') +
                                     " | Thread created. |"});
}

TEST(TextLookups, KindAndFileErrorTextsAndNullBuffers) {
  CErrorLogger logger;
  char text[kCodeTextSize];
  // Kind 0 and an unknown kind such as 2 both succeed, each with its own text, so a caller cannot
  // tell them from a valid kind by the result.
  ASSERT_TRUE(logger.GetThreadKindText(0, text).Succeeded());
  EXPECT_STREQ(text, "Invalid thread name.");
  logger.GetThreadKindText(1, text);
  EXPECT_STREQ(text, "Drainer thread.");
  logger.GetThreadKindText(2, text);
  EXPECT_STREQ(text, "Invalid case");
  // A null buffer is reported as a failed result, and the lookup must not write through it.
  EXPECT_FALSE(logger.GetSeverityText(SEVERITY_HIGH, nullptr).Succeeded());
  EXPECT_FALSE(logger.GetErrorCodeText(-1, nullptr).Succeeded());
  EXPECT_FALSE(logger.GetThreadStateText(1, nullptr).Succeeded());

  LogSite site;
  // 0 and 15 lie just outside the range the other rows span. They get the fallback text and still
  // count as success.
  const std::pair<std::int16_t, const char*> causes[] = {
      {1, "An unspecified error occurred."},
      {11, "SHARE.EXE was not loaded, or a shared region was locked."},
      {13, "The disk is full."},
      {14, "The end of file was reached."},
      {0, "Unknown Exception."},
      {15, "Unknown Exception."},
  };
  for (const auto& [cause, expected] : causes) {
    ASSERT_TRUE(site.FrontEnd().GetFileErrorMessage(cause, text).Succeeded());
    EXPECT_STREQ(text, expected) << cause;
  }
  EXPECT_FALSE(site.FrontEnd().GetFileErrorMessage(1, nullptr).Succeeded());
  const auto lines = site.LogLines();
  // Only the call with the null buffer logs a line. The six lookups before it, unknown causes
  // included, leave the log empty.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| CUtilityManager | GetFileErrorMessage | Normal Severity | "),
            std::string::npos);
}

}  // namespace
