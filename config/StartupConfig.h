// StartupConfig: the reader of "StartupConfig.xml". It keeps the name/data entries
// under /Startup/StartupAppConfig (eleven known keys, exact case, the later entry
// winning) and writes the start-up part of ApplicationConstants, bytes 76 to 264,
// which names the two further configuration files. Built and read on the UI thread
// at start-up.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "config/ApplicationConstants.h"
#include "config/XMLConfig.h"
#include "foundation/StatusWord.h"

class StartupConfig : public XMLConfig {
 public:
  // Raises ConfigError; a rejected file's error is raised again naming the path.
  explicit StartupConfig(const std::string& path);
  explicit StartupConfig(std::istream& stream);
  ~StartupConfig() override;
  StartupConfig(const StartupConfig& other) = default;
  StartupConfig& operator=(const StartupConfig& other) = default;

  // Fills bytes 76-264 of a zero-filled record; STATUS_FAILED only for no record.
  StatusWord GetStartupAppConfig(ApplicationConstants* record) const;

 protected:
  void ReadDocument(std::unique_ptr<DOMDocument> document) override;
};
