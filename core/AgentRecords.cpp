/*
 * Builds the two agent requests by value: a shared template clears the record and stamps its
 * header, then each builder copies in its own body fields.
 */
#include "core/AgentRecords.h"

#include <cstring>

#include "foundation/BoundedText.h"
#include "platform/Clock.h"

namespace {

// Zero-fills a record and sets its header; the caller fills the body.
template <typename Record>
Record MakeRecord(std::uint16_t code) {
  Record record;
  std::memset(&record, 0, sizeof record);
  record.header.code = code;
  // Header and body together: 97 for the initialise request, 43 for the connect request.
  record.header.length = static_cast<std::uint16_t>(sizeof record);
  record.header.time = static_cast<std::uint32_t>(NowSeconds());
  return record;
}

}  // namespace

AgentInitializeRequest MakeAgentInitializeRequest(std::string_view applicationName) {
  auto request = MakeRecord<AgentInitializeRequest>(AGENT_MSG_INITIALIZE);
  CopyBoundedText(request.applicationName, applicationName);
  return request;
}

AgentConnectRequest MakeAgentConnectRequest(std::string_view hostAddress, std::uint32_t port) {
  auto request = MakeRecord<AgentConnectRequest>(AGENT_MSG_CONNECT);
  CopyBoundedText(request.hostAddress, hostAddress, kAgentHostAddressLength);
  // A larger number wraps: 70000 goes out as 4464.
  request.port = static_cast<std::uint16_t>(port & 0xFFFF);
  return request;
}
