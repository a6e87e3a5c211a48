// The monitoring-agent link settings that start-up takes from the registry key
// "SOFTWARE\ZOR-Urezaro\INTEGRATED\BravikSettings" under HKEY_LOCAL_MACHINE. Each
// value is read as text; one that cannot be read is written back as "0" (so the
// next start reads 0) and its setting keeps its initial value. Reading never fails:
// a key that cannot be opened leaves every setting as it was. Start-up runs it on
// the UI thread; it takes no lock.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kAgentLinkKey[] = "SOFTWARE\\ZOR-Urezaro\\INTEGRATED\\BravikSettings";

struct AgentLinkSettings {
  std::uint32_t ConnectToHost = 0;  // 1: connect to the monitoring agent at start-up
  std::string HostIP;               // dotted IPv4 address of the agent
  std::uint32_t HostPort = 0;       // its low 16 bits are the agent's port
  // Kept in the registry; nothing else reads them.
  std::uint32_t Buffer_1024 = 1024;
  std::uint32_t Buffer_256 = 256;
  std::uint32_t Buffer_128 = 128;
  std::uint32_t TCPConnectApiMsgIntializeRequest = 10000;
  std::uint32_t AutoReconnectTime = 60000;
};

// Reads the eight values, in their fixed order, into `settings`: HostIP takes the
// text as it is, every other setting the text's leading decimal number (0 when it
// has none).
void ReadAgentLinkSettings(AgentLinkSettings& settings);
