// The XML layer over pugixml. Documents load synchronously, fetch no external
// entity, drop white-space-only text and keep comments and processing instructions
// as nodes, which the readers see while they walk children. Nodes share ownership
// of their document's tree, so a node outlives its document safely. Text is UTF-8.
// An object belongs to one thread at a time.
#pragma once

#include <memory>

#include "config/DOMDocument.h"

namespace pugi {
class xml_document;
}

class PugiDOMDocument : public DOMDocument {
 public:
  PugiDOMDocument();
  ~PugiDOMDocument() override;

  bool LoadFile(const std::string& path) override;
  bool LoadStream(std::istream& stream) override;
  bool WriteXml(std::ostream& stream) override;
  std::unique_ptr<DOMNode> SelectNode(const std::string& expression) override;

 private:
  std::shared_ptr<pugi::xml_document> document_;
};
