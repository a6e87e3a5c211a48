// The crash dump's path and the operator's notice, built inside the signal handler
// from the crash time: no allocation, no locale, no time-zone look-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/SignalSafeText.h"

// "./CrashDumps/" + a 259-character name + "_dd-mm-yyyy_hh.mm.ss.mmm.DMP" fits.
inline constexpr std::size_t kCrashPathSize = 320;
// The notice text around the name and the path fits.
inline constexpr std::size_t kCrashNoticeSize = 640;
inline constexpr char kCrashDumpFolder[] = "./CrashDumps";

using CrashPathText = SignalSafeText<kCrashPathSize>;
using CrashNoticeText = SignalSafeText<kCrashNoticeSize>;

// A local calendar time to the millisecond.
struct CrashTime {
  int day;
  int month;
  int year;
  int hour;
  int minute;
  int second;
  int millisecond;
};

// The calendar time of a count of milliseconds since 1970-01-01 00:00 local time.
CrashTime CrashTimeFromLocalMilliseconds(std::int64_t localMilliseconds);

// "./CrashDumps/<name>_<dd-mm-yyyy>_<hh.mm.ss.mmm>.DMP".
void FormatCrashDumpPath(CrashPathText& path, const char* applicationName, const CrashTime& time);

// "Application - <name>  Crashed | DumpPath: <path>. ".
void FormatCrashNotice(CrashNoticeText& notice, const char* applicationName, const char* dumpPath);
