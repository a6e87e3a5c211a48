// The crash dump's name and the notice, built without the C library's time
// functions, and where the notice also goes to a box.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/CrashDumpPath.h"
#include "foundation/CrashGuardian.h"

namespace {

// Checks the text and arithmetic behind a crash report against fixed strings and the C library.
// Calendar fields go through Milliseconds to a count since 1970, which
// CrashTimeFromLocalMilliseconds splits again and FormatCrashDumpPath turns into a path; the
// notice tests wrap such a path in turn. The last test starts a real guardian process and asks it
// for UTC offsets over its socket, so there the order of setting the zone, starting, asking and
// closing matters.
std::string DumpPath(const char* name, std::int64_t localMilliseconds) {
  CrashPathText path;
  FormatCrashDumpPath(path, name, CrashTimeFromLocalMilliseconds(localMilliseconds));
  return path.Text();
}

// Treats the fields as UTC through timegm, so the machine's time zone never shifts the result:
// 2024-03-04 09:05:03.007 gives 1709543103007.
std::int64_t Milliseconds(int year, int month, int day, int hour, int minute, int second,
                          int millisecond) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&parts)) * 1000 + millisecond;
}

TEST(CrashDumpPathTest, NamesTheDumpByDayMonthYearAndTimeToTheMillisecond) {
  // The rows cover zero padding, a leap day and the epoch. 2100 is no leap year, so a calendar
  // with a leap day every fourth year would print 29-02-2100 in the third row.
  struct Case {
    std::int64_t milliseconds;
    const char* expected;
  } cases[] = {
      {Milliseconds(2024, 3, 4, 9, 5, 3, 7), "./CrashDumps/TarvenGateway64.exe_04-03-2024_09.05.03.007.DMP"},
      {Milliseconds(2024, 2, 29, 23, 59, 59, 999), "./CrashDumps/TarvenGateway64.exe_29-02-2024_23.59.59.999.DMP"},
      {Milliseconds(2100, 3, 1, 0, 0, 0, 0), "./CrashDumps/TarvenGateway64.exe_01-03-2100_00.00.00.000.DMP"},
      {0, "./CrashDumps/TarvenGateway64.exe_01-01-1970_00.00.00.000.DMP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DumpPath("TarvenGateway64.exe", c.milliseconds), c.expected);
  }
}

// Every sixth hour from 1970 to 2100 against the C library's calendar.
TEST(CrashDumpPathTest, TheCalendarAgreesWithTheCLibrary) {
  // The extra 7 seconds make the minute and second vary too; with 6 hours alone both would stay 0.
  for (std::int64_t seconds = 0; seconds < 4102444800; seconds += 6 * 3600 + 7) {
    const time_t moment = static_cast<time_t>(seconds);
    std::tm expected{};
    gmtime_r(&moment, &expected);
    const CrashTime time = CrashTimeFromLocalMilliseconds(seconds * 1000 + 123);
    // ASSERT stops at the first moment that differs and prints it, instead of repeating the
    // failure for the rest of the range.
    ASSERT_EQ(time.year, expected.tm_year + 1900) << seconds;
    ASSERT_EQ(time.month, expected.tm_mon + 1) << seconds;
    ASSERT_EQ(time.day, expected.tm_mday) << seconds;
    ASSERT_EQ(time.hour, expected.tm_hour) << seconds;
    ASSERT_EQ(time.minute, expected.tm_min) << seconds;
    ASSERT_EQ(time.second, expected.tm_sec) << seconds;
    ASSERT_EQ(time.millisecond, 123) << seconds;
  }
}

TEST(CrashDumpPathTest, TheNoticeHasTwoBlanksBeforeCrashedAndATrailingBlank) {
  CrashNoticeText notice;
  FormatCrashNotice(notice, "TarvenGateway64.exe",
                    "./CrashDumps/TarvenGateway64.exe_04-03-2024_09.05.03.007.DMP");
  EXPECT_STREQ(notice.Text(),
               "Application - TarvenGateway64.exe  Crashed | DumpPath: "
               "./CrashDumps/TarvenGateway64.exe_04-03-2024_09.05.03.007.DMP. ");
}

// The longest name fits whole in the path, and that path whole in the notice.
TEST(CrashDumpPathTest, ANameOf259CharactersFitsThePathAndTheNotice) {
  // The name counts twice in the notice: the path takes 13 + 259 + 28 = 300 characters, and the
  // notice 14 + 259 + 22 + 300 + 2 = 597.
  const std::string name(259, 'n');
  const std::string path = DumpPath(name.c_str(), Milliseconds(2024, 3, 4, 9, 5, 3, 7));
  EXPECT_EQ(path, "./CrashDumps/" + name + "_04-03-2024_09.05.03.007.DMP");
  CrashNoticeText notice;
  FormatCrashNotice(notice, name.c_str(), path.c_str());
  EXPECT_EQ(notice.Text(), "Application - " + name + "  Crashed | DumpPath: " + path + ". ");
}

TEST(CrashNoticeBoxTest, ABoxOnlyWhereADisplayIsSetAndQtDrawsOnIt) {
  // An empty display counts as unset. The platform's name is matched whole, up to a colon:
  // "vnc:size=800x600" is still vnc, while "minimalegl" is not "minimal".
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool box;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {"", "", nullptr, false},
      {":0", nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true},
      {":0", nullptr, "xcb", true},
      {":0", nullptr, "offscreen", false},
      {":0", nullptr, "minimal", false},
      {":0", nullptr, "vnc:size=800x600", false},
      {nullptr, "wayland-0", "vnc", false},
      {":0", nullptr, "minimalegl", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrashNoticeWantsBox(c.display, c.wayland, c.platform), c.box)
        << (c.display ? c.display : "(unset)") << " " << (c.wayland ? c.wayland : "(unset)") << " "
        << (c.platform ? c.platform : "(unset)");
  }
}

// The crashing thread takes the local time's offset from the guardian, which reads
// the zone's rules for the moment asked: a summer crash of a winter start is named
// by summer time.
TEST(CrashGuardianTest, TheOffsetIsTheZonesOwnAtTheMomentAsked) {
  // Must come before the guardian starts: it is a separate process, and a later change to this
  // environment would not reach it.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const CrashGuardian guardian = StartCrashGuardian("");
  ASSERT_GE(guardian.socket, 0);
  std::int64_t offset = 0;
  EXPECT_TRUE(AskGuardianForUtcOffset(guardian.socket, Milliseconds(2024, 1, 15, 12, 0, 0, 0) / 1000,
                                      &offset));
  EXPECT_EQ(offset, 3600);
  EXPECT_TRUE(AskGuardianForUtcOffset(guardian.socket, Milliseconds(2024, 7, 15, 12, 0, 0, 0) / 1000,
                                      &offset));
  EXPECT_EQ(offset, 7200);

  // Once the gateway's end closes the guardian ends, and nobody answers.
  close(guardian.socket);
  int status = 0;
  // Blocks until the guardian has exited, so one that outlived the closed socket would hang the
  // test here.
  ASSERT_EQ(waitpid(guardian.pid, &status, 0), guardian.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A failed question must leave the caller's value alone, which 42 makes visible. The closed
  // descriptor's number could be reused, so -1 is asked instead.
  offset = 42;
  EXPECT_FALSE(AskGuardianForUtcOffset(-1, 0, &offset));
  EXPECT_EQ(offset, 42);
}

}  // namespace
