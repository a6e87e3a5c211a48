// Feeds arbitrary bytes to the DatabaseConfig reader as its file: it must either
// build and answer its getters or raise ConfigError, and never crash or leak.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "config/DatabaseConfig.h"
#include "config/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  try {
    DatabaseConfig config(file);
    ApplicationConstants record;
    config.GetAppInformationFromXML(&record);
    for (std::uint32_t kind = 0; kind <= 3; ++kind) {
      DatabaseInformation logon;
      SocketInformation socket;
      config.GetDatabaseValuesFromXML(&logon, kind);
      config.GetSocketInformationFromXML(&socket, kind);
    }
  } catch (const ConfigError&) {
  }
  return 0;
}
