#include "config/LibxmlDOMDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>

namespace {

// No network, no external DTD, no entity substitution, no size override: internal
// entities stay references and libxml2 keeps its limits on depth and entity growth.
// The parser's own error printing is off; a failed parse shows only as no document.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Accepts the handler signature of every libxml2 release (the error turned const).
constexpr xmlStructuredErrorFunc kIgnoreError = [](void*, auto) {};

// The first message of a parse, which names the fault; later ones mostly follow from it.
struct FirstError {
  bool seen = false;
  int code = 0;
  int line = 0;
  std::string message;
};

constexpr xmlStructuredErrorFunc kKeepFirstError = [](void* context, auto error) {
  auto* first = static_cast<FirstError*>(context);
  if (first == nullptr || first->seen || error == nullptr) return;
  first->seen = true;
  first->code = error->code;
  first->line = error->line;
  try {
    if (error->message != nullptr) first->message = error->message;
    while (!first->message.empty() && std::isspace(static_cast<unsigned char>(first->message.back()))) {
      first->message.pop_back();
    }
  } catch (...) {
    first->message.clear();  // no exception may cross the parser
  }
};

bool IsEntityLimit(int code) {
#if LIBXML_VERSION >= 21100
  if (code == XML_ERR_RESOURCE_LIMIT) return true;
#endif
  // The release here reports an entity that grows past its limits as a loop too.
  return code == XML_ERR_ENTITY_LOOP;
}

std::string ParseFailure(const FirstError& first) {
  const std::string where =
      first.seen ? ", line " + std::to_string(first.line) + ": " + first.message : std::string();
  if (first.seen && IsEntityLimit(first.code)) {
    return "an entity loop or an entity past the parser's limits" + where;
  }
  return "not well-formed XML" + where;
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Sends every libxml2 message raised on this thread to nowhere for its lifetime (but
// the first, into `first` when given), so nothing the parser or the XPath engine
// reports reaches standard error.
class QuietErrors {
 public:
  explicit QuietErrors(FirstError* first = nullptr)
      : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
    if (first != nullptr) {
      xmlSetStructuredErrorFunc(first, kKeepFirstError);
    } else {
      xmlSetStructuredErrorFunc(nullptr, kIgnoreError);
    }
  }
  ~QuietErrors() { xmlSetStructuredErrorFunc(context_, handler_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlStructuredErrorFunc handler_;
  void* context_;
};

struct ParserContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct XPathContextFree {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XmlTextFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string Text(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

std::string QualifiedName(const xmlChar* name, const xmlNs* ns) {
  if (ns == nullptr || ns->prefix == nullptr) return Text(name);
  return Text(ns->prefix) + ":" + Text(name);
}

// A reference to a declared entity is never expanded; it reads as written.
std::string ReferenceText(const xmlNode* node) { return "&" + Text(node->name) + ";"; }

bool IsBlankText(const xmlNode* node) {
  if (node->type != XML_TEXT_NODE) return false;
  for (const xmlChar* c = node->content; c != nullptr && *c != 0; ++c) {
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
  }
  return true;
}

// The node kinds the layer hands out; white-space-only text and the DTD are dropped.
bool IsShown(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DOCUMENT_NODE:
      return true;
    case XML_TEXT_NODE:
      return !IsBlankText(node);
    default:
      return false;
  }
}

xmlNode* FirstShown(xmlNode* node) {
  while (node != nullptr && !IsShown(node)) node = node->next;
  return node;
}

void AppendText(const xmlNode* parent, std::string& text) {
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
    switch (child->type) {
      case XML_TEXT_NODE:
        if (!IsBlankText(child)) text += Text(child->content);
        break;
      case XML_CDATA_SECTION_NODE:
        text += Text(child->content);
        break;
      case XML_ENTITY_REF_NODE:
        text += ReferenceText(child);
        break;
      case XML_ELEMENT_NODE:
        AppendText(child, text);
        break;
      default:
        break;
    }
  }
}

class LibxmlDOMAttributes : public DOMAttributes {
 public:
  // `element` is an element, or null for a node that holds no attribute map.
  LibxmlDOMAttributes(std::shared_ptr<xmlDoc> document, const xmlNode* element)
      : document_(std::move(document)), element_(element) {}

  bool GetAttribute(const std::string& name, std::string& value) override {
    if (element_ == nullptr) return false;
    for (const xmlAttr* attribute = element_->properties; attribute != nullptr;
         attribute = attribute->next) {
      if (QualifiedName(attribute->name, attribute->ns) != name) continue;
      std::string text;
      for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
        if (part->type == XML_TEXT_NODE) text += Text(part->content);
        if (part->type == XML_ENTITY_REF_NODE) text += ReferenceText(part);
      }
      value = std::move(text);
      return true;
    }
    return false;
  }

  std::map<std::string, std::string> AllAttributes() override { return {}; }

 private:
  std::shared_ptr<xmlDoc> document_;
  const xmlNode* element_;
};

class LibxmlDOMNode : public DOMNode {
 public:
  LibxmlDOMNode(std::shared_ptr<xmlDoc> document, xmlNode* node)
      : document_(std::move(document)), node_(node) {}

  std::unique_ptr<DOMNode> FirstChild() override {
    // An entity reference's children are the entity's own, shared declaration.
    if (node_->type == XML_ENTITY_REF_NODE) return nullptr;
    return Wrap(FirstShown(node_->children));
  }

  std::unique_ptr<DOMNode> NextSibling() override { return Wrap(FirstShown(node_->next)); }

  std::unique_ptr<DOMAttributes> Attributes() override {
    const xmlNode* element = node_->type == XML_ELEMENT_NODE ? node_ : nullptr;
    return std::make_unique<LibxmlDOMAttributes>(document_, element);
  }

  std::string NodeName() override {
    switch (node_->type) {
      case XML_ELEMENT_NODE:
        return QualifiedName(node_->name, node_->ns);
      case XML_PI_NODE:
      case XML_ENTITY_REF_NODE:
        return Text(node_->name);
      case XML_TEXT_NODE:
        return "#text";
      case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
      case XML_COMMENT_NODE:
        return "#comment";
      case XML_DOCUMENT_NODE:
        return "#document";
      default:
        return {};
    }
  }

  std::string NodeText() override {
    switch (node_->type) {
      case XML_ELEMENT_NODE:
      case XML_DOCUMENT_NODE: {
        std::string text;
        AppendText(node_, text);
        return text;
      }
      case XML_ENTITY_REF_NODE:
        return ReferenceText(node_);
      default:
        return Text(node_->content);
    }
  }

 private:
  std::unique_ptr<DOMNode> Wrap(xmlNode* node) {
    if (node == nullptr) return nullptr;
    return std::make_unique<LibxmlDOMNode>(document_, node);
  }

  std::shared_ptr<xmlDoc> document_;
  xmlNode* node_;
};

}  // namespace

LibxmlDOMDocument::LibxmlDOMDocument() { InitialiseLibrary(); }

LibxmlDOMDocument::~LibxmlDOMDocument() = default;

bool LibxmlDOMDocument::Parse(const std::string& text, const char* url) {
  document_.reset();
  if (IsBlank(text)) {
    failure_ = "the file is empty";
    return false;
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    failure_ = "the file is too large";
    return false;
  }
  FirstError first;
  QuietErrors quiet(&first);
  std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
  if (!context) {
    failure_ = "no memory for the parser";
    return false;
  }
  // Null unless the text was well-formed.
  xmlDoc* document = xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                       url, nullptr, kParseOptions);
  if (document == nullptr) {
    failure_ = ParseFailure(first);
    return false;
  }
  document_.reset(document, xmlFreeDoc);
  return true;
}

bool LibxmlDOMDocument::LoadFile(const std::string& path) {
  document_.reset();
  failure_.clear();
  try {
    // Read here rather than by libxml2, which would also open URLs and gzip files.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      const int error = errno;
      failure_ = error == ENOENT ? "the file does not exist"
                                 : "the file cannot be opened: " + SystemReason(error != 0 ? error : EIO);
      return false;
    }
    // A folder opens, and then reads as nothing.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
      failure_ = "the file cannot be read: " + SystemReason(EISDIR);
      return false;
    }
    errno = 0;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
      failure_ = "the file cannot be read: " + SystemReason(errno != 0 ? errno : EIO);
      return false;
    }
    return Parse(text, path.c_str());
  } catch (...) {
    failure_ = "no memory to read the file";
    return false;
  }
}

bool LibxmlDOMDocument::LoadStream(std::istream& stream) {
  failure_.clear();
  try {
    const std::string text((std::istreambuf_iterator<char>(stream)),
                           std::istreambuf_iterator<char>());
    return Parse(text, nullptr);
  } catch (...) {
    return false;
  }
}

bool LibxmlDOMDocument::WriteXml(std::ostream& stream) {
  if (!document_) return false;
  QuietErrors quiet;
  xmlChar* dumped = nullptr;
  int size = 0;
  xmlDocDumpMemory(document_.get(), &dumped, &size);
  const std::unique_ptr<xmlChar, XmlTextFree> text(dumped);
  if (!text || size < 0) return false;
  stream.write(reinterpret_cast<const char*>(text.get()), size);
  return static_cast<bool>(stream);
}

std::unique_ptr<DOMNode> LibxmlDOMDocument::SelectNode(const std::string& expression) {
  if (!document_) return nullptr;
  QuietErrors quiet;
  std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(document_.get()));
  if (!context) return nullptr;
  context->error = kIgnoreError;
  std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context.get()));
  if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr) return nullptr;
  xmlNodeSet* nodes = result->nodesetval;
  xmlXPathNodeSetSort(nodes);
  // The first match the layer can hand out: an attribute, for one, is no node here.
  for (int i = 0; i < nodes->nodeNr; ++i) {
    xmlNode* node = nodes->nodeTab[i];
    if (node != nullptr && IsShown(node)) {
      return std::make_unique<LibxmlDOMNode>(document_, node);
    }
  }
  return nullptr;
}
