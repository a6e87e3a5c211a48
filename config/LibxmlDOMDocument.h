// The XML layer over libxml2, a conformant parser: a file that is not well-formed
// XML does not load. Documents load synchronously from memory with no network, no
// DTD loading and no entity substitution, so a reference to a declared entity stays
// a reference (its text reads "&name;") and nothing grows past the file itself.
// White-space-only text is skipped; comments and processing instructions stay as
// nodes, which the readers see while they walk children. The parser's own messages
// never reach standard error; the first of a failed load is kept in LoadFailure. Nodes share ownership of their document's tree, so a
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

  // Why the last load failed: "the file does not exist", "the file cannot be opened:
  // <the system's reason>", "the file is empty" (nothing but white space), "not
  // well-formed XML, line <n>: <the parser's first message>", or "an entity loop or an
  // entity past the parser's limits, line <n>: <message>". Empty after a load that worked.
  const std::string& LoadFailure() const { return failure_; }

 private:
  bool Parse(const std::string& text, const char* url);

  std::shared_ptr<_xmlDoc> document_;
  std::string failure_;
};
