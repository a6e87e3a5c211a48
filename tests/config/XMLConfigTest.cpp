// The XML layer over libxml2 (well-formedness, entities, quiet errors), the reader
// base's map and parse errors, and the exception texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>
#include <string>

#include "config/ApplicationConfig.h"
#include "config/Exception.h"
#include "config/LibxmlDOMDocument.h"
#include "foundation/BoundedText.h"
#include "config/XMLConfig.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/TestSite.h"

namespace {

// Tests the XML code from the bottom up: exception texts, then LibxmlDOMDocument loading text and
// handing out nodes, then XMLConfig, whose constructor turns a failed load into a ConfigError.
// Parse supplies a loaded document for tests of valid input; tests of refused input call the load
// functions themselves. The file-based tests write into a scratch working directory and use
// relative names, and standard error is captured where the parser must stay silent.
std::unique_ptr<LibxmlDOMDocument> Parse(const std::string& text) {
  auto document = std::make_unique<LibxmlDOMDocument>();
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

// An empty detail also drops the ": " separator, leaving the type alone.
TEST(ExceptionText, TypeAndDetailOrTypeAlone) {
  EXPECT_STREQ(ConfigError("").what(), "Configuration failed");
  EXPECT_STREQ(ConfigError("No fields defined").what(), "Configuration failed: No fields defined");
  EXPECT_STREQ(Exception("Kind", "").what(), "Kind");
  const ConfigError original("detail");
  const ConfigError copy(original);
  EXPECT_STREQ(copy.what(), "Configuration failed: detail");
  EXPECT_EQ(copy.Detail(), "detail");
  // Catching by reference to the base keeps the full text, as the thrown object is not sliced.
  try {
    throw ConfigError("caught as base");
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "Configuration failed: caught as base");
  }
}

// Walks the children of Root in order: comment, first A, processing instruction, second A. The
// line breaks and indentation between them yield no nodes, so each NextSibling call lands directly
// on the next item.
TEST(LibxmlDOMDocument, IndentationYieldsNoTextChildrenAndCommentsStay) {
  auto document = Parse(
      "<?xml version=\"1.0\"?>\n<Root>\n  <!-- note -->\n  <A x=\"1\">one<B>two</B></A>\n"
      "  <?target data?>\n  <A x=\"2\"/>\n</Root>\n");
  auto root = document->SelectNode("/Root");
  ASSERT_TRUE(root);
  auto comment = root->FirstChild();
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->NodeName(), "#comment");
  std::string value = "unchanged";
  // Attributes() is called on a comment, which has none, and must still return something usable. A
  // failed lookup leaves the caller's string as it was.
  EXPECT_FALSE(comment->Attributes()->GetAttribute("x", value));
  EXPECT_EQ(value, "unchanged");

  auto first = comment->NextSibling();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->NodeName(), "A");
  // The text of a node includes that of its descendants, in document order: "one" from A, then
  // "two" from B.
  EXPECT_EQ(first->NodeText(), "onetwo");
  EXPECT_TRUE(first->Attributes()->GetAttribute("x", value));
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(first->Attributes()->GetAttribute("X", value));  // names keep their case

  auto instruction = first->NextSibling();
  ASSERT_TRUE(instruction);
  // A processing instruction goes by its target as its name, and what follows the target is not
  // offered as attributes.
  EXPECT_EQ(instruction->NodeName(), "target");
  EXPECT_FALSE(instruction->Attributes()->GetAttribute("x", value));
  auto last = instruction->NextSibling();
  ASSERT_TRUE(last);
  // The end of the siblings and a node without children both give an empty pointer, which is what
  // ends a loop over them.
  EXPECT_FALSE(last->NextSibling());
  EXPECT_FALSE(last->FirstChild());
}

TEST(LibxmlDOMDocument, SelectNodeGivesTheFirstMatchOrNothing) {
  auto document = Parse("<R><A n=\"first\"/><A n=\"second\"/></R>");
  auto match = document->SelectNode("/R/A");
  ASSERT_TRUE(match);
  std::string name;
  ASSERT_TRUE(match->Attributes()->GetAttribute("n", name));
  EXPECT_EQ(name, "first");
  // Three different misses give the same empty result, so a caller cannot tell a wrong expression
  // from a missing node.
  EXPECT_FALSE(document->SelectNode("/R/Missing"));
  EXPECT_FALSE(document->SelectNode("/R/A/@n"));    // an attribute is no node
  EXPECT_FALSE(document->SelectNode("///bad[["));  // nor is a broken expression
}

TEST(LibxmlDOMDocument, NodesOutliveTheirDocument) {
  auto document = Parse("<R><A>kept</A></R>");
  auto node = document->SelectNode("/R/A");
  // The document object is gone before the node is used, so the node itself has to keep the parsed
  // tree alive.
  document.reset();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->NodeText(), "kept");
}

TEST(LibxmlDOMDocument, LoadingNeverThrowsAndRejectsBrokenInputQuietly) {
  // The same object is used throughout, which shows that a failed load leaves it fit for a later
  // good one.
  LibxmlDOMDocument document;
  testing::internal::CaptureStderr();
  std::istringstream broken("<R><A></R>");
  EXPECT_FALSE(document.LoadStream(broken));
  std::istringstream empty("");
  EXPECT_FALSE(document.LoadStream(empty));
  EXPECT_FALSE(document.LoadFile("/nonexistent/file.xml"));
  std::istringstream good("<R/>");
  ASSERT_TRUE(document.LoadStream(good));
  // libxml2 by default prints parse and XPath errors to standard error, so the empty capture below
  // covers a bad expression as well as bad input.
  EXPECT_FALSE(document.SelectNode("///bad[["));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the parser prints nothing
}

TEST(LibxmlDOMDocument, EntitiesAreNeverSubstitutedOrFetched) {
  ScopedWorkingDirectory directory;
  // The file really exists where the entity points; if it were fetched, its content would appear
  // in place of the reference.
  WriteText("secret.txt", "SECRET");
  // An external entity is not read: its reference stays a reference.
  auto external = Parse("<!DOCTYPE R [<!ENTITY x SYSTEM \"secret.txt\">]><R>&x;</R>");
  EXPECT_EQ(external->SelectNode("/R")->NodeText(), "&x;");
  // Nor is an internal one, in text or in an attribute; character and predefined
  // references are plain text.
  auto internal = Parse(
      "<!DOCTYPE R [<!ENTITY e \"expanded\">]><R a=\"&e;|&amp;&#65;\">&e;|&lt;&#x42;</R>");
  auto root = internal->SelectNode("/R");
  // In the element's text, &lt; becomes "<" and &#x42; becomes "B", while &e; stays as written.
  // The attribute is treated alike: &amp; and &#65; give "&A" after the untouched reference.
  EXPECT_EQ(root->NodeText(), "&e;|<B");
  std::string value;
  ASSERT_TRUE(root->Attributes()->GetAttribute("a", value));
  EXPECT_EQ(value, "&e;|&A");
  // The reference that was not expanded appears in the tree as a node of its own, named after the
  // entity.
  EXPECT_EQ(root->FirstChild()->NodeName(), "e");
  EXPECT_FALSE(root->FirstChild()->FirstChild());  // the entity's own text stays out of reach
}

TEST(LibxmlDOMDocument, NestedEntitiesAreRefusedBeforeTheyMultiply) {
  // Ten levels of ten references each: a billion copies if anything expanded them.
  std::string declarations = "<!ENTITY l0 \"lol\">";
  // Each level is declared as ten references to the one below, so the text stays short however
  // much it would grow when expanded.
  for (int level = 1; level <= 10; ++level) {
    declarations += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) declarations += "&l" + std::to_string(level - 1) + ";";
    declarations += "\">";
  }
  // The reference is tried both in element content and in an attribute value, and both must be
  // refused while loading.
  for (const std::string body : {"<R>&l10;</R>", "<R a=\"&l10;\"/>"}) {
    LibxmlDOMDocument document;
    std::istringstream stream("<!DOCTYPE R [" + declarations + "]>" + body);
    EXPECT_FALSE(document.LoadStream(stream)) << body;
  }
}

TEST(XMLConfig, StoreReplacesAndLookupLeavesMissingValuesAlone) {
  std::istringstream stream("<R/>");
  PlainConfig config(stream);
  // Storing reports success both for a new key and for one that replaces a value. Keys are matched
  // by case, so "key" does not find "Key".
  EXPECT_TRUE(config.StoreValue("Key", "first"));
  EXPECT_TRUE(config.StoreValue("Key", "second"));
  std::string value = "unchanged";
  EXPECT_FALSE(config.LookupValue("key", value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_TRUE(config.LookupValue("Key", value));
  EXPECT_EQ(value, "second");
  // The document can be taken only once; the second call gets an empty pointer.
  EXPECT_TRUE(config.TakeDocument());
  EXPECT_FALSE(config.TakeDocument());
}

// The error names the file and says what is wrong with it, so a missing file can be
// told from an empty, cut or broken one; the parser's messages are kept, not printed.
TEST(XMLConfig, ParseFailuresNameThePathAndTheReason) {
  ScopedWorkingDirectory directory;
  // Nested without any loop: a holds 10 characters and each further entity repeats the one before
  // ten times, so i would come to a billion. The parser's limit stops it, with the same wording as
  // a real loop.
  const std::string laughs =
      "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
      "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
      "<l>&i;</l>";
  struct Case {
    const char* what;
    std::function<void()> plant;  // makes "c.xml"
    std::string reason;
  };
  const Case cases[] = {
      {"a missing file", [] {}, "the file does not exist"},
      {"a folder", [] { std::filesystem::create_directory("c.xml"); },
       "the file cannot be read: Is a directory"},
      {"an empty file", [] { WriteText("c.xml", ""); }, "the file is empty"},
      {"white space alone", [] { WriteText("c.xml", " \r\n\t\n"); }, "the file is empty"},
      {"a cut file", [] { WriteText("c.xml", "<R>\n  <A x=\"1\"/>\n  <A x=\"2"); },
       "not well-formed XML, line 3: AttValue: ' expected"},
      {"a broken file", [] { WriteText("c.xml", "<R>\n<A>\n</R>"); },
       "not well-formed XML, line 3: Opening and ending tag mismatch: A line 2 and R"},
      {"garbage", [] { WriteText("c.xml", "\x01\x02 not xml at all"); },
       "not well-formed XML, line 1: Start tag expected, '<' not found"},
      {"an entity loop",
       [] { WriteText("c.xml", "<!DOCTYPE R [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><R>&a;</R>"); },
       "an entity loop or an entity past the parser's limits, line 1: Detected an entity "
       "reference loop"},
      {"entities past the limits", [&] { WriteText("c.xml", laughs); },
       "an entity loop or an entity past the parser's limits, line 1: Detected an entity "
       "reference loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all is needed because the case before may have left a folder under this name; it also
    // accepts that nothing is there.
    std::filesystem::remove_all("c.xml");
    c.plant();
    testing::internal::CaptureStderr();
    // The text is compared in full, including libxml2's own wording, so a library that phrases its
    // errors differently would fail here.
    EXPECT_EQ(ConfigErrorOf([] { PlainConfig config("c.xml"); }),
              Failed("c.xml: Could not parse data dictionary file: " + c.reason));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  if (geteuid() != 0) {  // root reads whatever the mode
    WriteText("locked.xml", "<R/>");
    std::filesystem::permissions("locked.xml", std::filesystem::perms::none);
    EXPECT_EQ(ConfigErrorOf([] { PlainConfig config("locked.xml"); }),
              Failed("locked.xml: Could not parse data dictionary file: the file cannot be "
                     "opened: Permission denied"));
  }
  // A stream has no name, so the error carries neither a path nor a reason.
  EXPECT_EQ(ConfigErrorOf([] {
              std::istringstream stream("not xml <");
              PlainConfig config(stream);
            }),
            Failed("Could not parse data dictionary stream"));
}

// Six files that are not well-formed, each beside the same file mended: the broken
// one is refused with the parse error (and nothing printed), the mended one reads.
TEST(XMLConfig, FilesThatAreNotWellFormedAreRefused) {
  // The second argument lands behind the closing root tag, which lets a case add a second root or
  // stray text there.
  const auto file = [](const std::string& entry, const std::string& after = "") {
    return "<Hovanta><OMS><ClientMessages><Message Name=\"GatewayBasicConfig\">" + entry +
           "</Message></ClientMessages></OMS></Hovanta>" + after;
  };
  // The value is inserted as it stands: the broken variants rely on that, and the mended ones have
  // to bring their own escapes.
  const auto entry = [](const std::string& value) {
    return "<F Name=\"RecoveryAppName\" DefaultValue=\"" + value + "\"/>";
  };
  // The mended twin shows that the fault alone causes the refusal, not the surrounding file. After
  // the root, for example, the word "tail" is refused but a line break is accepted.
  struct Case {
    const char* fault;
    std::string broken;
    std::string mended;
    const char* value;  // RecoveryAppName as the mended file gives it
  } cases[] = {
      {"duplicate attribute",
       file("<F Name=\"RecoveryAppName\" DefaultValue=\"first\" DefaultValue=\"second\"/>"),
       file(entry("first")), "first"},
      {"second root element", file(entry("app"), "<Hovanta/>"), file(entry("app")), "app"},
      {"bare ampersand", file(entry("a & b")), file(entry("a &amp; b")), "a & b"},
      {"undeclared entity", file(entry("&foo;")), file(entry("&amp;foo;")), "&foo;"},
      {"less-than in an attribute", file(entry("a<b")), file(entry("a&lt;b")), "a<b"},
      {"text after the root", file(entry("app"), "tail"), file(entry("app"), "\n"), "app"},
  };
  ScopedWorkingDirectory directory;
  for (const Case& c : cases) {
    WriteText("app.xml", c.broken);
    testing::internal::CaptureStderr();
    const std::string error = ConfigErrorOf([] { ApplicationConfig config("app.xml"); });
    // Only the beginning is compared, which leaves the parser's detail for each fault open. The
    // line is 1 in all cases because the built files contain no line break before the fault.
    EXPECT_EQ(error.rfind(Failed("app.xml: Could not parse data dictionary file: not well-formed "
                                 "XML, line 1: "),
                          0),
              0u)
        << c.fault << ": " << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.fault;

    WriteText("app.xml", c.mended);
    ApplicationConstants record;
    // The values come back with their escapes resolved: "&amp;foo;" in the file is read as the
    // plain text "&foo;" and is not taken for a reference again.
    ApplicationConfig("app.xml").GetApplicationConstantsFromXML(&record);
    EXPECT_EQ(FieldText(record.RecoveryAppName), c.value) << c.fault;
  }
}

}  // namespace
