#include "config/AgentLinkSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "config/CRegistry.h"
#include "config/NumericField.h"

namespace {

// A number as a 32-bit long reads it, saturated at its bounds, kept as its 32 bits.
std::uint32_t NumberOf(const char* text) {
  const std::int64_t number =
      std::clamp<std::int64_t>(ReadNumber(text), std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  return static_cast<std::uint32_t>(number);
}

}  // namespace

void ReadAgentLinkSettings(AgentLinkSettings& settings) {
  struct Value {
    const char* name;
    std::uint32_t* number;  // null for HostIP, which is text
  };
  const Value values[] = {
      {"Buffer_256", &settings.Buffer_256},
      {"Buffer_1024", &settings.Buffer_1024},
      {"Buffer_128", &settings.Buffer_128},
      {"HostIP", nullptr},
      {"HostPort", &settings.HostPort},
      {"ConnectToHost", &settings.ConnectToHost},
      {"TCPConnectApiMsgIntializeRequest", &settings.TCPConnectApiMsgIntializeRequest},
      {"AutoReconnectTime", &settings.AutoReconnectTime},
  };
  CRegistry registry;
  registry.OpenKey(HKEY_LOCAL_MACHINE, kAgentLinkKey);  // when it fails, so does each read
  for (const Value& value : values) {
    char text[257] = {};
    if (registry.GetStringValue(value.name, text, 256) != 0) {
      registry.SetStringValue(value.name, "0");
      continue;
    }
    if (value.number == nullptr) {
      settings.HostIP = text;
    } else {
      *value.number = NumberOf(text);
    }
  }
  registry.CloseKey();
}
