/*
 * Drives the link to the host agent through a CTCPConnectWrapper and sends it status lines as
 * JSON. Start-up runs InitializeHost, SetHostCallbacks and ConnectToHost in that order;
 * InitializeHost creates the wrapper, and until then the other calls return kFailed. A status line
 * goes from SendStatusLine through FormatHostStatusMessage into a local buffer and on to
 * SendToHost. A result of 1 means success throughout these steps, and sendFailing_ remembers
 * between sends whether the last attempt failed.
 */
#include "core/AgentLink.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/AgentRecords.h"
#include "foundation/BoundedText.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr std::int16_t kFailed = static_cast<std::int16_t>(STATUS_FAILED);
constexpr std::int32_t kAgentLinkErrorCode = -9950;
constexpr std::string_view kStatusType = "Success";
constexpr std::size_t kStatusTypeLimit = 128;

// The text up to its first zero and at most `limit` characters, as the fixed work
// buffers of the builder hold it.
std::string_view Bounded(std::string_view text, std::size_t limit) {
  // Without a zero, find returns npos and the minimum falls back to the whole size. The limit
  // counts bytes and may split a UTF-8 character; EscapedJsonText then replaces the broken bytes.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  return text.substr(0, std::min(limit, text.size()));
}

// The JSON form of a text without its quotes: quotes, backslashes and control
// characters escaped, bytes that are not UTF-8 replaced.
std::string EscapedJsonText(std::string_view text) {
  // The replace handler matters because dump otherwise throws on bytes that are not UTF-8. With
  // ASCII-only output off, valid multi-byte characters stay as they are, which WholeHead relies on
  // when it steps by lead byte.
  const std::string quoted = nlohmann::json(std::string(text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

// The longest head of an escaped text that fits `budget` characters without
// splitting an escape sequence or a UTF-8 character.
std::string_view WholeHead(std::string_view escaped, std::size_t budget) {
  // Between rounds, end stands on a character boundary. With a budget of 3, the escaped text ab\"c
  // stops at 2: the two-character escape would reach 4, so "ab" is returned.
  std::size_t end = 0;
  while (end < escaped.size()) {
    const auto lead = static_cast<unsigned char>(escaped[end]);
    std::size_t step = 1;
    if (lead == '\\') {
      step = (end + 1 < escaped.size() && escaped[end + 1] == 'u') ? 6 : 2;
    } else if ((lead & 0xE0) == 0xC0) {
      step = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      step = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      step = 4;
    }
    if (end + step > budget) break;
    end += step;
  }
  return escaped.substr(0, end);
}

// Writes one start-up line of the link: empty class and function names.
void LogStartUpLine(std::string_view message) {
  ErrorReport report("", "");
  report.Report(kAgentLinkErrorCode, SEVERITY_HIGH, message);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

AgentLink::AgentLink(AgentLinkSettings settings) : settings_(std::move(settings)) {}

// Each step needs the one before it, so the first result other than 1 logs its line and ends the
// attempt. Nothing is returned or thrown for a failed step; the log line is the caller's only
// sign.
void AgentLink::ConnectAtStartUp() {
  if (settings_.ConnectToHost != 1) return;
  if (InitializeHost() != 1) {
    LogStartUpLine("Initialize to Host Failed.");
    return;
  }
  if (SetHostCallbacks() != 1) {
    LogStartUpLine("Set Callback Failed.");
    return;
  }
  if (ConnectToHost() != 1) {
    LogStartUpLine("Connect to Host Failed.");
    return;
  }
  LogStartUpLine("Connected to ULMA Agent.");
}

std::int16_t AgentLink::InitializeHost() {
  // A repeated call keeps the existing wrapper and only sends the request again.
  if (!m_pcTCPConnectWrapper) {
    m_pcTCPConnectWrapper = std::make_unique<CTCPConnectWrapper>();
  }
  // The request is a local passed as raw bytes, so its address is valid only during the call.
  AgentInitializeRequest request = MakeAgentInitializeRequest(kAgentApplicationName);
  return m_pcTCPConnectWrapper->InitializeHost(reinterpret_cast<char*>(&request),
                                               static_cast<std::int16_t>(sizeof request));
}

std::int16_t AgentLink::SetHostCallbacks() {
  if (!m_pcTCPConnectWrapper) return kFailed;
  return m_pcTCPConnectWrapper->SetCallbacks();
}

std::int16_t AgentLink::ConnectToHost() {
  if (!m_pcTCPConnectWrapper) return kFailed;
  AgentConnectRequest request = MakeAgentConnectRequest(settings_.HostIP, settings_.HostPort);
  return m_pcTCPConnectWrapper->ConnectToHost(reinterpret_cast<char*>(&request),
                                              static_cast<std::int16_t>(sizeof request));
}

std::int16_t AgentLink::SendToHost(char* data, std::uint16_t length) {
  if (!m_pcTCPConnectWrapper) return kFailed;
  // The library takes a signed 16-bit length; a longer text is refused, not cut.
  if (length > INT16_MAX) return kFailed;
  // Without the check above, a length of 40000 would arrive here as -25536.
  return m_pcTCPConnectWrapper->SendToHost(data, static_cast<std::int16_t>(length));
}

// The buffer must hold kStatusBufferSize characters, as its size is not passed in. Returns 1 when
// the text is built and 0 for a null buffer.
std::int16_t AgentLink::FormatHostStatusMessage(char* buffer, std::string_view statusText,
                                                std::string_view currentState) {
  if (buffer == nullptr) return 0;
  const std::string prefix = "{\t\t\"instanceId\": 1,\t\t\"status\": \"";
  const std::string suffix =
      "\",\t\t\"statusType\": \"" + EscapedJsonText(Bounded(kStatusType, kStatusTypeLimit)) +
      "\",\t\t\"currentState\": \"" + EscapedJsonText(Bounded(currentState, kStatusTypeLimit)) +
      "\"\t\t}";
  // Cutting the status value, never the whole text, keeps the text valid JSON.
  const std::string status = EscapedJsonText(Bounded(statusText, kStatusTextLimit));
  // Measured after escaping, since escapes lengthen the text. With state "1" the prefix takes 32
  // characters and the suffix 52, leaving kStatusTextLimit - 84 for the status. The subtraction is
  // unsigned, so prefix and suffix must together fit the limit; the one-character states from
  // SendStatusLine keep the suffix short.
  const std::size_t budget = kStatusTextLimit - prefix.size() - suffix.size();
  const std::string text = prefix + std::string(WholeHead(status, budget)) + suffix;
  CopyBoundedText(buffer, kStatusBufferSize, text, kStatusTextLimit);
  return 1;
}

StatusWord AgentLink::SendStatusLine(std::string_view text, int statusType) {
  // Types 2 and 3 go out as states "1" and "2"; any other type is not meant for the host and
  // counts as done.
  if (statusType != 2 && statusType != 3) return STATUS_OK;
  std::array<char, kStatusBufferSize> buffer{};
  const std::int16_t built =
      FormatHostStatusMessage(buffer.data(), text, statusType == 2 ? "1" : "2");
  if (built != 1) return static_cast<StatusWord>(built);
  const auto length = static_cast<std::uint16_t>(strnlen(buffer.data(), buffer.size()));
  const std::int16_t sent = SendToHost(buffer.data(), length);
  // Logs once per run of failures: exchange returns the earlier flag, so for fail, fail, success,
  // fail only the first and the last write a line. With no wrapper the link was never initialized,
  // and the failure is returned without a log line.
  if (sent == 1) {
    sendFailing_.store(false);
  } else if (m_pcTCPConnectWrapper && !sendFailing_.exchange(true)) {
    ErrorReport report("CFIXGatewayApp", "SendToHost");
    report.Report(kAgentLinkErrorCode, SEVERITY_HIGH, "Send to Host Failed.");
  }
  return static_cast<StatusWord>(sent);
}

std::int16_t AgentLink::OnHostConnMsg(char*, std::int16_t) { return 0; }
std::int16_t AgentLink::OnHostRecvMsg(char*, std::int16_t) { return 0; }
std::int16_t AgentLink::OnHostErrorMsg(char*, std::int16_t) { return 0; }

StatusWord AgentLink::GetHostStateText(std::string* out, std::string_view statusText) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kTexts{{
      {"Starting the TARVEN Gateway...", "Starting the TARVEN Gateway..."},
      {"Full download start...", "Full download start..."},
      {"Full download end...", "Full download end..."},
      {"Intraday start up...", "Intraday start up..."},
      {"MSG_DOWNLOAD_REQUEST", "VX Login Success,Message Download Start"},
      {"END_OF_LIMIT_DOWNLOAD", "Tarven Gateway Startup Completed"},
  }};
  if (out == nullptr) return STATUS_FAILED;
  // The whole text must match apart from ASCII case, so "msg_download_request" yields "VX Login
  // Success,Message Download Start". With no match, out keeps its content and the caller gets
  // STATUS_FAILED.
  for (const auto& [status, agentText] : kTexts) {
    if (EqualIgnoringCase(statusText, status)) {
      *out = agentText;
      return STATUS_OK;
    }
  }
  return STATUS_FAILED;
}
