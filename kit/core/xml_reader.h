// The layout document reader. It reads the subset of XML that the skin format defines:
//  - a leading UTF-8 BOM is skipped; declarations, processing instructions and comments are
//    skipped, and a comment (anything opened by "<!") ends at the first "->";
//  - names are kept as written and compared without ASCII case (XmlElement::Attribute);
//  - attribute values in double quotes only, whitespace kept, the five predefined entities decoded
//    (numeric references and any other "&" stay as written); at most kMaxAttributes per element;
//  - text between tags is ignored.
// An unclosed tag, a mismatched end tag, an attribute without "=" and a double-quoted value, a
// document without an element, or nesting deeper than kMaxDepth makes the whole document
// unreadable (nothing is returned).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;

  // The first attribute whose name matches without ASCII case; nullptr when absent.
  const std::string* Attribute(std::string_view attributeName) const;
  bool NameIs(std::string_view elementName) const;
};

constexpr size_t kMaxXmlAttributes = 64;
constexpr int kMaxXmlDepth = 256;  // the root element is depth 1

// The document's first top-level element; later top-level elements are checked and dropped.
std::optional<XmlElement> ReadXmlDocument(std::string_view text);

}  // namespace kit
