/*
 * Turns XML text into a tree of XmlElement in one pass over a position, m_pos, that never moves
 * back. Document() alternates skipping text and markup with Element(), which calls itself for each
 * child and passes a failure up as false, so one bad element discards the whole result. The parser
 * only views the text; names and values are copied into the tree, which can therefore outlive the
 * input.
 */
#include "kit/core/xml_reader.h"

#include "kit/core/text.h"

namespace kit {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Entities: the five predefined ones; anything else after "&" is kept as written.
std::string DecodeEntities(std::string_view raw) {
  static constexpr struct {
    std::string_view name;
    char ch;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(raw.size());
  // Decoded output is not scanned again: "&amp;lt;" gives "&lt;", because the loop resumes after
  // "&amp;" and copies "lt;" as it stands.
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == '&') {
      bool decoded = false;
      for (const auto& entity : kEntities) {
        if (raw.substr(i, entity.name.size()) == entity.name) {
          out.push_back(entity.ch);
          i += entity.name.size();
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    out.push_back(raw[i++]);
  }
  return out;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  std::optional<XmlElement> Document() {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    std::optional<XmlElement> root;
    for (;;) {
      SkipText();
      if (AtEnd()) break;
      // At '<'.
      const int kind = SkipMarkup();
      if (kind < 0) return std::nullopt;
      if (kind > 0) continue;
      XmlElement element;
      // A stray end tag such as "</a>" also lands here; its "/" yields an empty name and the
      // document is refused.
      if (!Element(element, 1)) return std::nullopt;
      if (!root) root = std::move(element);
    }
    return root;
  }

 private:
  bool AtEnd() const { return m_pos >= m_text.size(); }
  char Peek(size_t ahead = 0) const {
    // Past the end this gives '\0', which equals none of the characters the callers test for, so
    // those tests simply fail there.
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(m_text[m_pos])) ++m_pos;
  }
  // Text between tags carries no meaning: skip to the next '<'.
  void SkipText() {
    while (!AtEnd() && m_text[m_pos] != '<') ++m_pos;
  }
  bool SkipPast(std::string_view terminator) {
    const size_t found = m_text.find(terminator, m_pos);
    if (found == std::string_view::npos) return false;
    m_pos = found + terminator.size();
    return true;
  }

  // At '<': skips "<?...?>" and "<!...->" (a comment ends at the first "->", whatever it
  // contains). 1 when skipped, 0 when this is no such markup, -1 when it is never closed.
  int SkipMarkup() {
    if (Peek(1) == '?') {
      // Stepping over "<?" first keeps its "?" from counting towards the terminator: "<?>" does
      // not close itself.
      m_pos += 2;
      return SkipPast("?>") ? 1 : -1;
    }
    if (Peek(1) == '!') {
      m_pos += 2;
      return SkipPast("->") ? 1 : -1;
    }
    return 0;
  }

  std::string_view Name() {
    const size_t start = m_pos;
    while (!AtEnd()) {
      const char c = m_text[m_pos];
      // A delimiter at the very start gives an empty name. Element() refuses that, so each round
      // of its attribute loop moves forward.
      if (IsSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'') break;
      ++m_pos;
    }
    return m_text.substr(start, m_pos - start);
  }

  // At '<' of a start tag.
  bool Element(XmlElement& element, int depth) {
    // Bounds the recursion: depth 256 is accepted, 257 fails.
    if (depth > kMaxXmlDepth) return false;
    ++m_pos;
    const std::string_view name = Name();
    if (name.empty()) return false;
    element.name.assign(name);
    for (;;) {
      SkipSpace();
      if (AtEnd()) return false;
      const char c = m_text[m_pos];
      if (c == '/') {
        if (Peek(1) != '>') return false;
        m_pos += 2;
        return true;
      }
      if (c == '>') {
        ++m_pos;
        break;
      }
      const std::string_view attributeName = Name();
      if (attributeName.empty()) return false;
      SkipSpace();
      if (Peek() != '=') return false;
      ++m_pos;
      SkipSpace();
      if (Peek() != '"') return false;  // single quotes included
      ++m_pos;
      const size_t close = m_text.find('"', m_pos);
      if (close == std::string_view::npos) return false;
      // Attributes past the limit are still checked for form but not stored, so a 65th does not
      // fail the document.
      if (element.attributes.size() < kMaxXmlAttributes) {
        element.attributes.emplace_back(std::string(attributeName),
                                        DecodeEntities(m_text.substr(m_pos, close - m_pos)));
      }
      m_pos = close + 1;
    }
    // Content up to the matching end tag.
    for (;;) {
      SkipText();
      if (AtEnd()) return false;
      if (Peek(1) == '/') {
        m_pos += 2;
        const std::string_view endName = Name();
        if (!EqualsIgnoreAsciiCase(endName, element.name)) return false;
        SkipSpace();
        if (Peek() != '>') return false;
        ++m_pos;
        return true;
      }
      const int kind = SkipMarkup();
      if (kind < 0) return false;
      if (kind > 0) continue;
      // The child is built in place. The reference stays good because the recursion appends to the
      // child's own list, not to this one.
      element.children.emplace_back();
      if (!Element(element.children.back(), depth + 1)) return false;
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

const std::string* XmlElement::Attribute(std::string_view attributeName) const {
  for (const auto& [key, value] : attributes) {
    if (EqualsIgnoreAsciiCase(key, attributeName)) return &value;
  }
  return nullptr;
}

bool XmlElement::NameIs(std::string_view elementName) const {
  return EqualsIgnoreAsciiCase(name, elementName);
}

std::optional<XmlElement> ReadXmlDocument(std::string_view text) { return Parser(text).Document(); }

}  // namespace kit
