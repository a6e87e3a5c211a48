// Helpers for the configuration tests: fixture files, XML written into a
// temporary working directory, and the text of the ConfigError a reader raises.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config/Exception.h"

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(TARVEN_CONFIG_FIXTURES) / name;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

// The message of the ConfigError that `build` raises, or "no error".
inline std::string ConfigErrorOf(const std::function<void()>& build) {
  try {
    build();
  } catch (const ConfigError& error) {
    return error.what();
  }
  return "no error";
}

inline std::string Failed(const std::string& detail) { return "Configuration failed: " + detail; }
