// XMLConfig: the base of the configuration readers. It parses one file into a
// document, which the derived reader takes once and walks in its constructor,
// and it holds the field map (name to text) that the reader fills and that the
// reader's getters convert. A constructed reader answers from its map alone.
// Built and read on one thread (the UI thread at start-up); takes no lock.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "config/DOMDocument.h"

class XMLConfig {
 public:
  // Parses the file; raises ConfigError("<path>: Could not parse data dictionary file:
  // <why>"), the reason as LibxmlDOMDocument::LoadFailure gives it.
  explicit XMLConfig(const std::string& path);
  // Parses the rest of the stream; raises ConfigError("Could not parse data dictionary stream").
  explicit XMLConfig(std::istream& stream);
  virtual ~XMLConfig();

  // Copies the map; a constructed reader holds no document to take over.
  XMLConfig(const XMLConfig& other);
  XMLConfig& operator=(const XMLConfig& other);

  // Sets map[name] to value, replacing an earlier entry; always true.
  bool StoreValue(const std::string& name, const std::string& value);
  // True and the value set when the name has an entry; false, value untouched, otherwise.
  bool LookupValue(const std::string& name, std::string& value) const;

 protected:
  // The derived reader's walk of the document; the base only drops it.
  virtual void ReadDocument(std::unique_ptr<DOMDocument> document);
  // Hands the parsed document over; empty afterwards.
  std::unique_ptr<DOMDocument> TakeDocument();

  void ParseFile(const std::string& path);
  void ParseStream(std::istream& stream);

 private:
  std::map<std::string, std::string> fields_;
  std::unique_ptr<DOMDocument> document_;
};
