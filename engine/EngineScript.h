// EngineScript: a plain-text list of engine events that the stand-in engine plays
// after a successful start when TARVEN_ENGINE_SCRIPT names a file, so a demo site
// has dealers, links and tables to show. The gateway knows nothing of it. One step
// a line; blank lines and text after '#' are ignored:
//   wait <milliseconds>
//   link oms|bcast|news up|down
//   dealer <id> <group> login|logout <address> [session]   (key: the id's first 5 characters)
//   seq <dealer> <incoming> <outgoing>      (the tables' dealer ids: at most 5 characters)
//   throttle <dealer> <limit>
//   version <text...>
//   error <status type> <text...>
//   newsmis 0|1          (the news-MIS flag of the dealer events after it; 0 at the start)
// A line that is not a step is skipped with a line on stderr naming file and line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/EngineSimulator.h"

namespace EngineScript {

inline constexpr const char* kScriptVariable = "TARVEN_ENGINE_SCRIPT";

struct WaitStep {
  std::chrono::milliseconds duration;
};
struct LinkStep {
  EngineLink link;
  bool up;
};
struct DealerStep {
  std::string dealerId, groupId, address, sessionId;
  bool login;
};
struct SequenceStep {
  std::string dealerId;
  std::uint32_t incoming, outgoing;
};
struct ThrottleStep {
  std::string dealerId;
  std::int32_t limit;
};
struct NewsMisStep {
  std::uint32_t flag;
};
struct VersionStep {
  std::string text;
};
struct ErrorStep {
  std::int16_t statusType;
  std::string text;
};
using Step = std::variant<WaitStep, LinkStep, DealerStep, SequenceStep, ThrottleStep, VersionStep,
                          ErrorStep, NewsMisStep>;

struct Script {
  std::vector<Step> steps;
  // One text per skipped line: "<file>:<line>: <why>: <the line>".
  std::vector<std::string> skipped;
};

// The steps of a script's text; `fileName` only names it in the skipped lines.
Script Parse(std::string_view text, std::string_view fileName);

// Starts playing the file named by TARVEN_ENGINE_SCRIPT on a thread of the engine's
// own; nothing without the variable, and nothing while a script still plays.
void PlayFromEnvironment();
// Ends the player, at once even in the middle of a wait, and joins its thread.
// Harmless when nothing plays. Called by StopFIXEngine and EngineSimulator::Reset.
void StopPlaying();
// Whether a player is running (a finished script no longer counts).
bool IsPlaying();

}  // namespace EngineScript
