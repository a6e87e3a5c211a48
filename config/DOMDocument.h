// The read-only XML layer the configuration readers walk: a document, its nodes and
// a node's attributes, as abstract interfaces so that any parser can stand behind
// them (LibxmlDOMDocument is the one we use). Every node or attribute map handed out
// is owned by the receiver; an empty pointer means "no such node". Text crosses the
// layer as 8-bit strings. An object belongs to one thread at a time.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

class DOMAttributes {
 public:
  virtual ~DOMAttributes() = default;
  // True and the value set when the attribute is present (names compare exactly);
  // false, with the value left as it was, otherwise.
  virtual bool GetAttribute(const std::string& name, std::string& value) = 0;
  // Every attribute by name; empty in the implementation the gateway uses.
  virtual std::map<std::string, std::string> AllAttributes() = 0;
};

class DOMNode {
 public:
  virtual ~DOMNode() = default;
  // The first child node of any kind; empty when there is none.
  virtual std::unique_ptr<DOMNode> FirstChild() = 0;
  // The next sibling node of any kind; empty after the last one.
  virtual std::unique_ptr<DOMNode> NextSibling() = 0;
  // Never empty; a node that cannot carry attributes answers false for every name.
  virtual std::unique_ptr<DOMAttributes> Attributes() = 0;
  // The tag of an element, or the fixed name of another kind ("#comment", "#text").
  virtual std::string NodeName() = 0;
  // The text of the node and all its descendants.
  virtual std::string NodeText() = 0;
};

class DOMDocument {
 public:
  virtual ~DOMDocument() = default;
  // True when the file was loaded and parsed; never throws.
  virtual bool LoadFile(const std::string& path) = 0;
  // True when the rest of the stream's text was parsed; never throws.
  virtual bool LoadStream(std::istream& stream) = 0;
  // True when the document's text was written to the stream.
  virtual bool WriteXml(std::ostream& stream) = 0;
  // The first node in document order that the XPath 1.0 expression matches; empty
  // when nothing matches or the expression is not valid.
  virtual std::unique_ptr<DOMNode> SelectNode(const std::string& expression) = 0;
};
