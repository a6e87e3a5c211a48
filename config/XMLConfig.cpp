/*
 * Parses a configuration source into document_, where it waits until the derived constructor takes
 * it, and keeps the name-to-text map that outlives it. Loading problems become ConfigError, so no
 * reader is constructed from input that failed to parse.
 */
#include "config/XMLConfig.h"

#include "config/Exception.h"
#include "config/LibxmlDOMDocument.h"

XMLConfig::XMLConfig(const std::string& path) { ParseFile(path); }

XMLConfig::XMLConfig(std::istream& stream) { ParseStream(stream); }

XMLConfig::~XMLConfig() = default;

XMLConfig::XMLConfig(const XMLConfig& other) : fields_(other.fields_) {}

XMLConfig& XMLConfig::operator=(const XMLConfig& other) {
  if (this != &other) {
    fields_ = other.fields_;
    // A document still held here would belong to the replaced fields.
    document_.reset();
  }
  return *this;
}

bool XMLConfig::StoreValue(const std::string& name, const std::string& value) {
  fields_[name] = value;
  return true;
}

bool XMLConfig::LookupValue(const std::string& name, std::string& value) const {
  const auto entry = fields_.find(name);
  if (entry == fields_.end()) return false;
  value = entry->second;
  return true;
}

void XMLConfig::ReadDocument(std::unique_ptr<DOMDocument>) {}

// The move empties document_, so a second call returns null.
std::unique_ptr<DOMDocument> XMLConfig::TakeDocument() { return std::move(document_); }

void XMLConfig::ParseFile(const std::string& path) {
  auto document = std::make_unique<LibxmlDOMDocument>();
  const bool loaded = document->LoadFile(path);
  // Copied while the pointer still has its concrete type and before the move below empties it.
  const std::string failure = document->LoadFailure();
  document_ = std::move(document);
  // The reason tells a missing file from an empty, cut or broken one.
  if (!loaded) throw ConfigError(path + ": Could not parse data dictionary file: " + failure);
}

void XMLConfig::ParseStream(std::istream& stream) {
  document_ = std::make_unique<LibxmlDOMDocument>();
  if (!document_->LoadStream(stream)) {
    throw ConfigError("Could not parse data dictionary stream");
  }
}
