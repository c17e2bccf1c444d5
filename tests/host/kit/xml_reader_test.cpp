/*
 * Checks ReadXmlDocument by feeding it literal XML strings and looking at what comes back.
 * Accepted input gives an element tree whose name, children and attributes are compared; broken
 * input gives a result that tests false, with no partial tree. Tests that look into the tree first
 * assert that the result holds one, because they dereference it afterwards.
 */
#include "kit/core/xml_reader.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// Lists direct children in document order and leaves out grandchildren, so one comparison checks
// both the count and the order of a level.
std::vector<std::string> Names(const XmlElement& e) {
  std::vector<std::string> names;
  for (const auto& c : e.children) names.push_back(c.name);
  return names;
}

TEST(XmlReaderTest, ReadsTreeSkippingBomDeclarationCommentsAndText) {
  const auto doc = ReadXmlDocument(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<!-- a layout -->\r\n"
      "<Window size=\"600,400\">\r\n"
      "  some text\r\n"
      "  <Font id=\"1\"/>\r\n"
      "  <VerticalLayout><!-- pages --><TabLayout name=\"wizardTab\"></TabLayout></VerticalLayout>\r\n"
      "  <?pi ignored?>\r\n"
      "</Window>\r\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->name, "Window");
  // An exact match also proves that the text, the comments and the processing instruction left no
  // child behind.
  EXPECT_EQ(Names(*doc), (std::vector<std::string>{"Font", "VerticalLayout"}));
  EXPECT_EQ(Names(doc->children[1]), (std::vector<std::string>{"TabLayout"}));
  EXPECT_EQ(*doc->children[1].children[0].Attribute("NAME"), "wizardTab");
}

TEST(XmlReaderTest, CommentEndsAtFirstHyphenAngle) {
  // "->" inside the comment ends it; the rest is read as markup.
  auto doc = ReadXmlDocument("<Window><!-- a -> <Label name=\"x\"/> --></Window>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Names(*doc), (std::vector<std::string>{"Label"}));
  // "<!-->" is a whole comment.
  doc = ReadXmlDocument("<Window><!--><Label/></Window>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Names(*doc), (std::vector<std::string>{"Label"}));
  // No "->" follows the opening, so the comment swallows the end tag and Window stays unclosed.
  EXPECT_FALSE(ReadXmlDocument("<Window><!-- never closed </Window>"));
}

TEST(XmlReaderTest, NamesKeepTheirCaseAndCompareWithout) {
  const auto doc = ReadXmlDocument("<window><Button TEXT=\"a\"></BUTTON></WINDOW>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->name, "window");
  EXPECT_TRUE(doc->NameIs("Window"));
  EXPECT_EQ(doc->children[0].attributes[0].first, "TEXT");
  EXPECT_EQ(*doc->children[0].Attribute("text"), "a");
  // An absent attribute is a null pointer, so a lookup has to be checked before it is
  // dereferenced.
  EXPECT_EQ(doc->children[0].Attribute("name"), nullptr);
}

TEST(XmlReaderTest, AttributeValues) {
  // Entities are decoded in a single pass: "&amp;amp;" becomes "&amp;" and is not decoded again to
  // "&". Line breaks stay as written, where a conforming XML parser would turn them into spaces.
  const struct {
    const char* value;
    const char* decoded;
  } cases[] = {
      {"  spaced  value ", "  spaced  value "},
      {"a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f"},
      {"&#x41;&#65;", "&#x41;&#65;"},  // numeric references stay as written
      {"fish & chips &nbsp;", "fish & chips &nbsp;"},
      {"&amp;amp;", "&amp;"},
      {"C:\\Program Files\\", "C:\\Program Files\\"},
      {"line1\r\nline2", "line1\r\nline2"},
  };
  for (const auto& c : cases) {
    // The value is pasted in raw, so a case must not contain a bare double quote.
    const auto doc = ReadXmlDocument(std::string("<Label text=\"") + c.value + "\"/>");
    ASSERT_TRUE(doc) << c.value;
    EXPECT_EQ(*doc->Attribute("text"), c.decoded);
  }
}

TEST(XmlReaderTest, AtMost64AttributesAreKept) {
  std::string xml = "<Label";
  for (int i = 0; i < 70; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  xml += "/>";
  const auto doc = ReadXmlDocument(xml);
  ASSERT_TRUE(doc);
  // Attributes a0 to a63 survive; a64 to a69 are dropped without making the document fail.
  ASSERT_EQ(doc->attributes.size(), 64u);
  EXPECT_EQ(doc->attributes.back().first, "a63");
  EXPECT_EQ(doc->Attribute("a64"), nullptr);
}

TEST(XmlReaderTest, ErrorsMakeTheWholeDocumentUnreadable) {
  const char* bad[] = {
      "",
      "just text",
      "<Window>",                              // unclosed
      "<Window><Label></Window>",              // mismatched end tag
      "<Window></Windows>",
      "<Label text='single'/>",                // single quotes
      "<Label text=\"unterminated/>",
      "<Label text/>",                         // no "="
      "<Label text=/>",
      "<Label =\"x\"/>",
      "<Label text=\"a\"",
      "<Window><Label/>",
      "< Window/>",
      "<Window/><Label>",                      // broken second root
      "<Window><?pi never closed</Window>",
  };
  for (const char* xml : bad) EXPECT_FALSE(ReadXmlDocument(xml)) << xml;
}

TEST(XmlReaderTest, DepthLimit) {
  // nested(2) gives "<a><a></a></a>", so the argument equals the number of elements open at the
  // deepest point.
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  // The limit is inclusive: kMaxXmlDepth levels are read, one more is refused.
  EXPECT_TRUE(ReadXmlDocument(nested(kMaxXmlDepth)));
  EXPECT_FALSE(ReadXmlDocument(nested(kMaxXmlDepth + 1)));
  // Far deeper input must neither crash nor recurse without bound.
  EXPECT_FALSE(ReadXmlDocument(nested(200000)));
}

TEST(XmlReaderTest, FirstRootIsTheDocument) {
  // The second root is dropped, yet it must be well formed, as the broken second root among the
  // error cases shows.
  const auto doc = ReadXmlDocument("<Windows><a/></Windows><Other/>");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->name, "Windows");
}

}  // namespace
}  // namespace kit
