/*
 * Builds the gateway's exceptions: the message is joined before the std::logic_error base is
 * constructed, and both parts are kept beside it for separate reading.
 */
#include "config/Exception.h"

namespace {

std::string MessageOf(const std::string& type, const std::string& detail) {
  if (detail.empty()) return type;
  return type + ": " + detail;
}

}  // namespace

Exception::Exception(const std::string& type, const std::string& detail)
    : std::logic_error(MessageOf(type, detail)), type_(type), detail_(detail) {}

Exception::~Exception() = default;

ConfigError::ConfigError(const std::string& detail) : Exception("Configuration failed", detail) {}

ConfigError::~ConfigError() = default;
