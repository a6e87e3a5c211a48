/*
 * Turns a text script into a list of steps and plays them in order on a background thread, each as
 * a report to the engine simulator or an entry in its tables. Parse cuts the text into lines and
 * gives each one that isn't blank to ParseLine, which returns either a step or the reason the line
 * is none. Player::Run parses the whole file before the first step plays; it handles waits and the
 * news flag itself and passes the other steps to Play. One static Player owns the thread, and a
 * stop flag under its own mutex lets Stop cut a wait short.
 */
#include "engine/EngineScript.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/PelgraneEngine.h"
#include "platform/Clock.h"

namespace EngineScript {
namespace {

// The widths of the record's text fields, less their terminating zero.
constexpr std::size_t kDealerIdLength = 15;
constexpr std::size_t kGroupIdLength = 15;
// Used twice: as the longest dealer id a seq or throttle step may name, and as the cut that makes
// a dealer event's key. A dealer "ABCDEFG" is reported with the key "ABCDE", so its table entries
// have to be scripted as "ABCDE".
constexpr std::size_t kDealerKeyLength = 5;
constexpr std::size_t kAddressLength = 32;
constexpr std::size_t kSessionLength = 128;
constexpr std::size_t kErrorTextLength = 256;

// The carriage return counts as a blank because Run opens the file in binary mode: with CRLF line
// ends the last word would otherwise be "up\r" and match nothing.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The words of a line, and where each starts (for the free text of a step).
struct Words {
  // Views into the line given to Split, so they are valid only while that text lives; the steps
  // copy what they keep into strings.
  std::vector<std::string_view> words;
  std::vector<std::size_t> starts;
};

// For "seq A1 5 9" the words start at 0, 4, 7 and 9. A blank line gives no words.
Words Split(std::string_view line) {
  Words result;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    // The last word has no blank after it, so the search gives npos; the cut to the line's size
    // makes the word end there and lets the next search end the loop.
    const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    result.words.push_back(line.substr(at, end - at));
    result.starts.push_back(at);
    at = end;
  }
  return result;
}

// Accepts a word only when all of it is a number that fits the type. from_chars skips no blanks
// and takes no plus sign, and the end check refuses "12x"; "-5" fails for an unsigned type and
// "40000" for a 16-bit signed one.
template <class Number>
std::optional<Number> ParseNumber(std::string_view word) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// A step, or why the line is none.
using Parsed = std::variant<Step, std::string>;

Parsed ParseDealer(const Words& line) {
  const auto& w = line.words;
  // The verb counts as a word, so 5 words mean no session and 6 mean one. This check must stay
  // first, since the ones after it index up to w[4].
  if (w.size() != 5 && w.size() != 6) return std::string("expected: dealer <id> <group> login|logout <address> [session]");
  if (w[3] != "login" && w[3] != "logout") return std::string("the dealer's event is login or logout");
  if (w[1].size() > kDealerIdLength) return std::string("dealer id longer than 15 characters");
  if (w[2].size() > kGroupIdLength) return std::string("group id longer than 15 characters");
  if (w[4].size() > kAddressLength) return std::string("address longer than 32 characters");
  const std::string_view session = w.size() == 6 ? w[5] : std::string_view();
  if (session.size() > kSessionLength) return std::string("session longer than 128 characters");
  return Step(DealerStep{std::string(w[1]), std::string(w[2]), std::string(w[4]),
                         std::string(session), w[3] == "login"});
}

// Needs a line with at least one word, because front() on an empty list is undefined; Parse skips
// blank lines before calling. An operand's presence is tested before it is read, so a missing
// number and a malformed one give the same message.
Parsed ParseLine(std::string_view text) {
  const Words line = Split(text);
  const auto& w = line.words;
  const std::string_view verb = w.front();
  // The free text after the first `words` words.
  auto rest = [&](std::size_t words) { return std::string(Trim(text.substr(line.starts[words]))); };

  if (verb == "wait") {
    const auto ms = w.size() == 2 ? ParseNumber<std::uint32_t>(w[1]) : std::nullopt;
    if (!ms) return std::string("expected: wait <milliseconds>");
    return Step(WaitStep{std::chrono::milliseconds(*ms)});
  }
  if (verb == "link") {
    if (w.size() != 3 || (w[2] != "up" && w[2] != "down")) return std::string("expected: link oms|bcast|news up|down");
    EngineLink link;
    if (w[1] == "oms") {
      link = EngineLink::Oms;
    } else if (w[1] == "bcast") {
      link = EngineLink::Broadcast;
    } else if (w[1] == "news") {
      link = EngineLink::NewsBroadcast;
    } else {
      return std::string("the link is oms, bcast or news");
    }
    return Step(LinkStep{link, w[2] == "up"});
  }
  if (verb == "dealer") return ParseDealer(line);
  if (verb == "seq") {
    const auto in = w.size() == 4 ? ParseNumber<std::uint32_t>(w[2]) : std::nullopt;
    const auto out = w.size() == 4 ? ParseNumber<std::uint32_t>(w[3]) : std::nullopt;
    if (!in || !out) return std::string("expected: seq <dealer> <incoming> <outgoing>");
    if (w[1].size() > kDealerKeyLength) return std::string("the tables' dealer id is at most 5 characters");
    return Step(SequenceStep{std::string(w[1]), *in, *out});
  }
  if (verb == "throttle") {
    const auto limit = w.size() == 3 ? ParseNumber<std::int32_t>(w[2]) : std::nullopt;
    if (!limit) return std::string("expected: throttle <dealer> <limit>");
    if (w[1].size() > kDealerKeyLength) return std::string("the tables' dealer id is at most 5 characters");
    return Step(ThrottleStep{std::string(w[1]), *limit});
  }
  if (verb == "newsmis") {
    if (w.size() != 2 || (w[1] != "0" && w[1] != "1")) return std::string("expected: newsmis 0|1");
    return Step(NewsMisStep{w[1] == "1" ? 1u : 0u});
  }
  if (verb == "version") {
    if (w.size() < 2) return std::string("expected: version <text>");
    // Taken from the line itself, not joined from the words, so the blanks inside the text stay as
    // written.
    return Step(VersionStep{rest(1)});
  }
  if (verb == "error") {
    const auto type = w.size() >= 3 ? ParseNumber<std::int16_t>(w[1]) : std::nullopt;
    if (!type) return std::string("expected: error <status type> <text>");
    std::string message = rest(2);
    if (message.size() > kErrorTextLength) return std::string("error text longer than 256 characters");
    return Step(ErrorStep{*type, std::move(message)});
  }
  return std::string("unknown step");
}

// Wait and newsmis steps match no branch here and would do nothing; Run deals with them before
// calling. Only dealer events use newsMIS.
void Play(const Step& step, std::uint32_t newsMIS) {
  namespace sim = EngineSimulator;
  if (const auto* link = std::get_if<LinkStep>(&step)) {
    sim::ReportLinkEvent(link->link, link->up ? CONNECTION_STATUS_LOGGED_IN : CONNECTION_STATUS_LOGGED_OFF);
  } else if (const auto* dealer = std::get_if<DealerStep>(&step)) {
    DealerEvent event;
    event.dealerId = dealer->dealerId;
    event.groupId = dealer->groupId;
    event.dealerKey = dealer->dealerId.substr(0, kDealerKeyLength);
    event.status = dealer->login ? CONNECTION_STATUS_LOGGED_IN : CONNECTION_STATUS_LOGGED_OFF;
    event.address = dealer->address;
    event.sessionId = dealer->sessionId;
    // Stamped when the step plays, not when the script is parsed, so dealers after a wait carry
    // later times.
    event.time = static_cast<std::uint32_t>(NowSeconds());
    event.newsMISFlag = newsMIS;
    sim::ReportDealerEvent(event);
  } else if (const auto* seq = std::get_if<SequenceStep>(&step)) {
    sim::SetSequenceNumbers(seq->dealerId, seq->incoming, seq->outgoing);
  } else if (const auto* throttle = std::get_if<ThrottleStep>(&step)) {
    sim::SetThrottlingThreshold(throttle->dealerId, throttle->limit);
  } else if (const auto* version = std::get_if<VersionStep>(&step)) {
    sim::ReportVersion(version->text);
  } else if (const auto* error = std::get_if<ErrorStep>(&step)) {
    sim::ReportError(error->statusType, error->text);
  }
}

// The one player. Start and Stop are serialised by control_; the thread waits on
// wake_ so a stop ends any wait at once.
class Player {
 public:
  ~Player() { Stop(); }

  void Start(std::string path) {
    std::lock_guard<std::mutex> control(control_);
    if (playing_.load()) return;
    // The finished thread stays joinable until joined, and assigning a new thread over a joinable
    // one ends the program.
    if (thread_.joinable()) thread_.join();  // a script that ran to its end
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Clears what an earlier Stop left behind; otherwise the new script would end at its first
      // wait or played step.
      stopping_ = false;
    }
    // Set before the thread exists: a very short script may already clear it in Run, and setting
    // it afterwards would leave it true for good.
    playing_.store(true);
    thread_ = std::thread([this, path = std::move(path)] { Run(path); });
  }

  void Stop() {
    std::lock_guard<std::mutex> control(control_);
    {
      // The flag changes under the mutex so that the player cannot test it, miss the notification
      // and then sleep on. The lock is released before the join because the player needs it in
      // Sleep and Stopping.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // The player never stops itself, but a step's callee could one day: never self-join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

  bool Playing() const { return playing_.load(); }

 private:
  void Run(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "engine script %s: cannot be read\n", path.c_str());
    } else {
      std::ostringstream text;
      text << file.rdbuf();
      const Script script = Parse(text.str(), path);
      for (const std::string& skipped : script.skipped) std::fprintf(stderr, "engine script %s\n", skipped.c_str());
      std::uint32_t newsMIS = 0;
      for (const Step& step : script.steps) {
        if (const auto* wait = std::get_if<WaitStep>(&step)) {
          if (Sleep(wait->duration)) break;
          continue;
        }
        if (const auto* mis = std::get_if<NewsMisStep>(&step)) {
          newsMIS = mis->flag;
          continue;
        }
        // Without this check a script that has no waits would play to its end despite a stop. A
        // step already in Play finishes first.
        if (Stopping()) break;
        Play(step, newsMIS);
      }
    }
    playing_.store(false);
  }

  // True when told to stop.
  bool Sleep(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns the flag's value, so a spurious wake-up goes back to waiting, and a stop made before
    // the wait began ends it at once.
    return wake_.wait_for(lock, duration, [this] { return stopping_; });
  }
  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  }

  // Held through the whole of Start and Stop, the join included, and the only guard of thread_. It
  // is taken before mutex_, not after it.
  std::mutex control_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Atomic because Playing reads it without a lock.
  std::atomic<bool> playing_{false};
  std::thread thread_;
};

Player& ThePlayer() {
  // The engine is made first, so at exit the player goes (and joins) before it.
  PelgraneEngine::Instance();
  static Player player;
  return player;
}

}  // namespace

Script Parse(std::string_view text, std::string_view fileName) {
  Script script;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    // A last line without a newline runs to the end of the text. For "a\nb" the first pass removes
    // 2 characters and the second the 1 that is left, which ends the loop.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Cut before the line is parsed, so a '#' inside a version or error text ends that text too.
    line = line.substr(0, std::min(line.find('#'), line.size()));
    if (Trim(line).empty()) continue;
    Parsed parsed = ParseLine(line);
    if (auto* step = std::get_if<Step>(&parsed)) {
      script.steps.push_back(std::move(*step));
    } else {
      script.skipped.push_back(std::string(fileName) + ":" + std::to_string(number) + ": " +
                               std::get<std::string>(parsed) + ": " + std::string(Trim(line)));
    }
  }
  return script;
}

void PlayFromEnvironment() {
  const char* path = std::getenv(kScriptVariable);
  // An empty variable counts as unset.
  if (path == nullptr || *path == '\0') return;
  ThePlayer().Start(path);
}

void StopPlaying() { ThePlayer().Stop(); }

bool IsPlaying() { return ThePlayer().Playing(); }

}  // namespace EngineScript
