/*
 * Adapts pugixml trees to the DOMDocument, DOMNode and DOMAttributes interfaces. A load fills the
 * shared tree, SelectNode hands out the first node wrapper, and each wrapper makes further ones
 * for children, siblings and attributes while passing on its share of the tree. Take nodes only
 * after loading, because a new load clears the same tree that earlier nodes point into.
 */
#include "config/PugiDOMDocument.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <pugixml.hpp>


namespace {

// Comments and processing instructions stay in the tree; DOCTYPE is skipped and no
// entity is fetched. Declarations are left out, as are white-space-only text nodes.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

class PugiDOMAttributes : public DOMAttributes {
 public:
  // `node` is an element, or empty for a node that holds no attribute map.
  PugiDOMAttributes(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
      : document_(std::move(document)), node_(node) {}

  // On false, value is left untouched; an attribute that is present but empty answers true with an
  // empty text.
  bool GetAttribute(const std::string& name, std::string& value) override {
    if (!node_) return false;
    const pugi::xml_attribute attribute = node_.attribute(name.c_str());
    if (!attribute) return false;
    value = attribute.value();
    return true;
  }

  std::map<std::string, std::string> AllAttributes() override { return {}; }

 private:
  // The pugi handle is a bare pointer that owns nothing, so this share is what keeps the tree
  // alive behind it.
  std::shared_ptr<pugi::xml_document> document_;
  pugi::xml_node node_;
};

// Walks depth first, so text comes out in document order; comments and processing instructions add
// nothing. For example, <a>x<b>y</b><!--c-->z</a> gives "xyz".
void AppendText(const pugi::xml_node& node, std::string& text) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
        text += child.value();
        break;
      case pugi::node_element:
        AppendText(child, text);
        break;
      default:
        break;
    }
  }
}

class PugiDOMNode : public DOMNode {
 public:
  PugiDOMNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
      : document_(std::move(document)), node_(node) {}

  std::unique_ptr<DOMNode> FirstChild() override { return Wrap(node_.first_child()); }
  std::unique_ptr<DOMNode> NextSibling() override { return Wrap(node_.next_sibling()); }

  std::unique_ptr<DOMAttributes> Attributes() override {
    // Other node kinds get an empty handle rather than a null result, so a caller can ask for an
    // attribute without checking the node kind first and simply gets false.
    const pugi::xml_node element = node_.type() == pugi::node_element ? node_ : pugi::xml_node();
    return std::make_unique<PugiDOMAttributes>(document_, element);
  }

  std::string NodeName() override {
    switch (node_.type()) {
      case pugi::node_element:
      case pugi::node_pi:
      case pugi::node_declaration:
        return node_.name();
      case pugi::node_pcdata:
        return "#text";
      case pugi::node_cdata:
        return "#cdata-section";
      case pugi::node_comment:
        return "#comment";
      case pugi::node_document:
        return "#document";
      default:
        return {};
    }
  }

  std::string NodeText() override {
    // Leaf kinds carry their own value; elements and the document have none in pugixml, so theirs
    // is gathered from their descendants.
    if (node_.type() != pugi::node_element && node_.type() != pugi::node_document) {
      return node_.value();
    }
    std::string text;
    AppendText(node_, text);
    return text;
  }

 private:
  std::unique_ptr<DOMNode> Wrap(pugi::xml_node node) {
    // The empty handle becomes a null pointer, which is what ends a caller's walk over siblings.
    if (!node) return nullptr;
    return std::make_unique<PugiDOMNode>(document_, node);
  }

  std::shared_ptr<pugi::xml_document> document_;
  pugi::xml_node node_;
};

}  // namespace

PugiDOMDocument::PugiDOMDocument() : document_(std::make_shared<pugi::xml_document>()) {}

PugiDOMDocument::~PugiDOMDocument() = default;

bool PugiDOMDocument::LoadFile(const std::string& path) {
  try {
    // The parse result converts to true only for a complete parse. A failed one can leave part of
    // a tree behind, so callers must test the answer before selecting nodes.
    return static_cast<bool>(document_->load_file(path.c_str(), kParseOptions));
  } catch (...) {
    return false;
  }
}

bool PugiDOMDocument::LoadStream(std::istream& stream) {
  try {
    const std::string text((std::istreambuf_iterator<char>(stream)),
                           std::istreambuf_iterator<char>());
    // load_buffer parses a copy of its own, so the local text may go away when this method
    // returns.
    return static_cast<bool>(document_->load_buffer(text.data(), text.size(), kParseOptions));
  } catch (...) {
    return false;
  }
}

bool PugiDOMDocument::WriteXml(std::ostream& stream) {
  document_->save(stream);
  return static_cast<bool>(stream);
}

std::unique_ptr<DOMNode> PugiDOMDocument::SelectNode(const std::string& expression) {
  try {
    const pugi::xpath_node match = document_->select_node(expression.c_str());
    if (!match.node()) return nullptr;  // nothing, or an attribute rather than a node
    return std::make_unique<PugiDOMNode>(document_, match.node());
  } catch (const pugi::xpath_exception&) {
    // A malformed expression looks the same to the caller as one that matches nothing.
    return nullptr;
  }
}
