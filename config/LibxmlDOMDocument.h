// The XML layer over libxml2, a conformant parser: a file that is not well-formed
// XML does not load. Documents load synchronously from memory with no network, no
// DTD loading and no entity substitution, so a reference to a declared entity stays
// a reference (its text reads "&name;") and nothing grows past the file itself.
// White-space-only text is skipped; comments and processing instructions stay as
// nodes, which the readers see while they walk children. The parser's own messages
// never reach standard error. Nodes share ownership of their document's tree, so a
// node outlives its document safely. Text is UTF-8. An object belongs to one thread
// at a time.
#pragma once

#include <memory>
#include <string>

#include "config/DOMDocument.h"

struct _xmlDoc;

class LibxmlDOMDocument : public DOMDocument {
 public:
  LibxmlDOMDocument();
  ~LibxmlDOMDocument() override;

  bool LoadFile(const std::string& path) override;
  bool LoadStream(std::istream& stream) override;
  bool WriteXml(std::ostream& stream) override;
  std::unique_ptr<DOMNode> SelectNode(const std::string& expression) override;

 private:
  bool Parse(const std::string& text, const char* url);

  std::shared_ptr<_xmlDoc> document_;
};
