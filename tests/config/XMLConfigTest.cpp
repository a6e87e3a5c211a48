// The XML layer over pugixml, the reader base's map and parse errors, and the
// exception texts.
#include <gtest/gtest.h>

#include <sstream>

#include "config/Exception.h"
#include "config/PugiDOMDocument.h"
#include "config/XMLConfig.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TestSite.h"

namespace {

std::unique_ptr<PugiDOMDocument> Parse(const std::string& text) {
  auto document = std::make_unique<PugiDOMDocument>();
  std::istringstream stream(text);
  EXPECT_TRUE(document->LoadStream(stream));
  return document;
}

// A reader base that keeps nothing, to reach the protected parts.
class PlainConfig : public XMLConfig {
 public:
  using XMLConfig::XMLConfig;
  using XMLConfig::TakeDocument;
};

TEST(ExceptionText, TypeAndDetailOrTypeAlone) {
  EXPECT_STREQ(ConfigError("").what(), "Configuration failed");
  EXPECT_STREQ(ConfigError("No fields defined").what(), "Configuration failed: No fields defined");
  EXPECT_STREQ(Exception("Kind", "").what(), "Kind");
  const ConfigError original("detail");
  const ConfigError copy(original);
  EXPECT_STREQ(copy.what(), "Configuration failed: detail");
  EXPECT_EQ(copy.Detail(), "detail");
  try {
    throw ConfigError("caught as base");
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "Configuration failed: caught as base");
  }
}

TEST(PugiDOMDocument, IndentationYieldsNoTextChildrenAndCommentsStay) {
  auto document = Parse(
      "<?xml version=\"1.0\"?>\n<Root>\n  <!-- note -->\n  <A x=\"1\">one<B>two</B></A>\n"
      "  <?target data?>\n  <A x=\"2\"/>\n</Root>\n");
  auto root = document->SelectNode("/Root");
  ASSERT_TRUE(root);
  auto comment = root->FirstChild();
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->NodeName(), "#comment");
  std::string value = "unchanged";
  EXPECT_FALSE(comment->Attributes()->GetAttribute("x", value));
  EXPECT_EQ(value, "unchanged");

  auto first = comment->NextSibling();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->NodeName(), "A");
  EXPECT_EQ(first->NodeText(), "onetwo");
  EXPECT_TRUE(first->Attributes()->GetAttribute("x", value));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(first->Attributes()->GetAttribute("X", value));  // names keep their case

  auto instruction = first->NextSibling();
  ASSERT_TRUE(instruction);
  EXPECT_EQ(instruction->NodeName(), "target");
  EXPECT_FALSE(instruction->Attributes()->GetAttribute("x", value));
  auto last = instruction->NextSibling();
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->NextSibling());
  EXPECT_FALSE(last->FirstChild());
}

TEST(PugiDOMDocument, SelectNodeGivesTheFirstMatchOrNothing) {
  auto document = Parse("<R><A n=\"first\"/><A n=\"second\"/></R>");
  auto match = document->SelectNode("/R/A");
  ASSERT_TRUE(match);
  std::string name;
  ASSERT_TRUE(match->Attributes()->GetAttribute("n", name));
  EXPECT_EQ(name, "first");
  EXPECT_FALSE(document->SelectNode("/R/Missing"));
  EXPECT_FALSE(document->SelectNode("/R/A/@n"));    // an attribute is no node
  EXPECT_FALSE(document->SelectNode("///bad[["));  // nor is a broken expression
}

TEST(PugiDOMDocument, NodesOutliveTheirDocument) {
  auto document = Parse("<R><A>kept</A></R>");
  auto node = document->SelectNode("/R/A");
  document.reset();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->NodeText(), "kept");
}

TEST(PugiDOMDocument, LoadingNeverThrowsAndRejectsBrokenInput) {
  PugiDOMDocument document;
  std::istringstream broken("<R><A></R>");
  EXPECT_FALSE(document.LoadStream(broken));
  std::istringstream empty("");
  EXPECT_FALSE(document.LoadStream(empty));
  EXPECT_FALSE(document.LoadFile("/nonexistent/file.xml"));
  // An external entity is never fetched: the reference stays unexpanded or fails.
  ScopedWorkingDirectory directory;
  WriteText("secret.txt", "SECRET");
  std::istringstream external(
      "<!DOCTYPE R [<!ENTITY x SYSTEM \"secret.txt\">]><R>&x;</R>");
  if (document.LoadStream(external)) {
    auto node = document.SelectNode("/R");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->NodeText().find("SECRET"), std::string::npos);
  }
}

TEST(XMLConfig, StoreReplacesAndLookupLeavesMissingValuesAlone) {
  std::istringstream stream("<R/>");
  PlainConfig config(stream);
  EXPECT_TRUE(config.StoreValue("Key", "first"));
  EXPECT_TRUE(config.StoreValue("Key", "second"));
  std::string value = "unchanged";
  EXPECT_FALSE(config.LookupValue("key", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(config.LookupValue("Key", value));
  EXPECT_EQ(value, "second");
  EXPECT_TRUE(config.TakeDocument());
  EXPECT_FALSE(config.TakeDocument());
}

TEST(XMLConfig, ParseFailuresNameThePathOrTheStream) {
  ScopedWorkingDirectory directory;
  WriteText("broken.xml", "<R><A></R>");
  WriteText("empty.xml", "");
  for (const std::string path : {"missing.xml", "broken.xml", "empty.xml"}) {
    EXPECT_EQ(ConfigErrorOf([&] { PlainConfig config(path); }),
              Failed(path + ": Could not parse data dictionary file"));
  }
  EXPECT_EQ(ConfigErrorOf([] {
              std::istringstream stream("not xml <");
              PlainConfig config(stream);
            }),
            Failed("Could not parse data dictionary stream"));
}

}  // namespace
