// ApplicationConfig: the reader of the application configuration file. Its
// constructor keeps the Name/DefaultValue entries of every Message named
// "GatewayBasicConfig" under /Hovanta/OMS/ClientMessages; the getter converts them
// into bytes 265 to 3999 of ApplicationConstants. Numbers are checked against
// their fields while the file is read, so a bad file fails at construction.
// Built and read on the UI thread at start-up.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "config/ApplicationConstants.h"
#include "config/XMLConfig.h"
#include "foundation/StatusWord.h"

class ApplicationConfig : public XMLConfig {
 public:
  // Raises ConfigError when the file cannot be parsed or is rejected.
  explicit ApplicationConfig(const std::string& path);
  explicit ApplicationConfig(std::istream& stream);
  ~ApplicationConfig() override;
  ApplicationConfig(const ApplicationConfig& other) = default;
  ApplicationConfig& operator=(const ApplicationConfig& other) = default;

  // Writes bytes 265-3879 and 3888-3999 from the map; STATUS_FAILED only for no record.
  StatusWord GetApplicationConstantsFromXML(ApplicationConstants* record) const;

 protected:
  void ReadDocument(std::unique_ptr<DOMDocument> document) override;
};

// Copies at most 256 characters into a 257-byte path field, the rest zero; returns 0.
int CopyConfigValue(char (&destination)[257], const std::string& source);
