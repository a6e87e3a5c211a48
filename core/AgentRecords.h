// The two fixed-layout requests that open the monitoring-agent link: the initialise
// request and the connect request, each behind the common 8-byte header. The agent
// reads these bytes, so the layouts are packed, little-endian and checked. Plain
// data; each caller builds its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint16_t AGENT_MSG_INITIALIZE = 10000;
inline constexpr std::uint16_t AGENT_MSG_CONNECT = 10002;

// The name the gateway announces in its initialise request.
inline constexpr std::string_view kAgentApplicationName = "ZizArerEziZozUrer";
// The longest host address the connect request carries.
inline constexpr std::size_t kAgentHostAddressLength = 32;

static_assert(std::endian::native == std::endian::little, "the agent records are little-endian");

#pragma pack(push, 1)
struct AgentMessageHeader {
  std::uint16_t code;
  std::uint16_t length;  // the whole record, header included
  std::uint32_t time;    // low 32 bits of seconds since 1970 when built
};

struct AgentInitializeRequest {
  AgentMessageHeader header;
  char applicationName[89];
};

struct AgentConnectRequest {
  AgentMessageHeader header;
  char hostAddress[33];
  std::uint16_t port;
};
#pragma pack(pop)

static_assert(sizeof(AgentMessageHeader) == 8);
static_assert(offsetof(AgentMessageHeader, code) == 0);
static_assert(offsetof(AgentMessageHeader, length) == 2);
static_assert(offsetof(AgentMessageHeader, time) == 4);
static_assert(sizeof(AgentInitializeRequest) == 97);
static_assert(offsetof(AgentInitializeRequest, applicationName) == 8);
static_assert(sizeof(AgentConnectRequest) == 43);
static_assert(offsetof(AgentConnectRequest, hostAddress) == 8);
static_assert(offsetof(AgentConnectRequest, port) == 41);

// A zero-filled initialise request with its header set and the application name.
AgentInitializeRequest MakeAgentInitializeRequest(std::string_view applicationName);
// A zero-filled connect request with its header set, the first 32 characters of the
// address (the field keeps its terminating zero) and the low 16 bits of the port.
AgentConnectRequest MakeAgentConnectRequest(std::string_view hostAddress, std::uint32_t port);
