// Feeds arbitrary bytes to the StartupConfig reader as its file: it must either
// build and answer its getters or raise ConfigError, and never crash or leak.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "config/StartupConfig.h"
#include "config/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
  try {
    StartupConfig config(file);
    ApplicationConstants record;
    config.GetStartupAppConfig(&record);
  } catch (const ConfigError&) {
  }
  return 0;
}
