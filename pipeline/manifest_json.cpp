#include "pipeline/manifest_json.h"

#include <cstdint>

#include "common/ascii.h"

namespace ph {

namespace {

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A recursive-descent reader that keeps nothing but what it was asked to find.
class Reader {
 public:
  Reader(std::string_view body, std::string_view key, JsonMembers& found)
      : m_body(body), m_key(key), m_found(found) {}

  bool Document() {
    if (m_body.substr(0, 3) == "\xEF\xBB\xBF") m_at = 3;
    SkipBlanks();
    if (Peek() != '{' || !Value(0)) return false;
    SkipBlanks();
    return m_at == m_body.size();
  }

 private:
  char Peek() const { return m_at < m_body.size() ? m_body[m_at] : '\0'; }
  bool AtEnd() const { return m_at >= m_body.size(); }
  void SkipBlanks() {
    while (!AtEnd() && IsJsonBlank(m_body[m_at])) ++m_at;
  }
  bool Take(char c) {
    if (AtEnd() || m_body[m_at] != c) return false;
    ++m_at;
    return true;
  }
  bool Literal(std::string_view word) {
    if (m_body.substr(m_at, word.size()) != word) return false;
    m_at += word.size();
    return true;
  }

  bool Value(int depth, JsonKind* kind = nullptr, std::string* text = nullptr) {
    if (depth > kMaxJsonDepth) return false;
    JsonKind seen = JsonKind::kNull;
    bool ok = false;
    switch (Peek()) {
      case '{': seen = JsonKind::kObject; ok = Object(depth); break;
      case '[': seen = JsonKind::kArray; ok = Array(depth); break;
      case '"': {
        std::string decoded;
        seen = JsonKind::kString;
        ok = String(decoded);
        if (ok && text) *text = std::move(decoded);
        break;
      }
      case 't': seen = JsonKind::kBoolean; ok = Literal("true"); break;
      case 'f': seen = JsonKind::kBoolean; ok = Literal("false"); break;
      case 'n': seen = JsonKind::kNull; ok = Literal("null"); break;
      default: seen = JsonKind::kNumber; ok = Number(); break;
    }
    if (kind) *kind = seen;
    return ok;
  }

  bool Object(int depth) {
    Take('{');
    SkipBlanks();
    if (Take('}')) return true;
    for (;;) {
      SkipBlanks();
      std::string name;
      if (Peek() != '"' || !String(name)) return false;
      SkipBlanks();
      if (!Take(':')) return false;
      SkipBlanks();
      const bool wanted = name == m_key;
      const bool top = depth == 0;
      JsonKind kind = JsonKind::kNull;
      std::string text;
      const bool firstTop = wanted && top && m_found.topLevel == 0;
      if (!Value(depth + 1, &kind, firstTop ? &text : nullptr)) return false;
      if (wanted && top) {
        if (firstTop) {
          m_found.kind = kind;
          m_found.text = std::move(text);
        }
        ++m_found.topLevel;
      } else if (wanted) {
        ++m_found.nested;
      }
      SkipBlanks();
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Array(int depth) {
    Take('[');
    SkipBlanks();
    if (Take(']')) return true;
    for (;;) {
      SkipBlanks();
      if (!Value(depth + 1)) return false;
      SkipBlanks();
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }

  bool Digits() {
    const std::size_t start = m_at;
    while (!AtEnd() && m_body[m_at] >= '0' && m_body[m_at] <= '9') ++m_at;
    return m_at > start;
  }

  bool Number() {
    Take('-');
    if (Take('0')) {
      // no leading zeros
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  bool Hex4(std::uint32_t& code) {
    if (m_body.size() - m_at < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigitValue(m_body[m_at++]);
      if (digit < 0) return false;
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool String(std::string& out) {
    Take('"');
    for (;;) {
      if (AtEnd()) return false;
      const char c = m_body[m_at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;  // control characters are escaped
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtEnd()) return false;
      const char escape = m_body[m_at++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          // A surrogate pair makes one character; a lone surrogate stays as its own value.
          std::uint32_t low = 0;
          if (code >= 0xD800 && code < 0xDC00 && m_body.substr(m_at, 2) == "\\u") {
            const std::size_t back = m_at;
            m_at += 2;
            if (Hex4(low) && low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              m_at = back;
            }
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
  }

  std::string_view m_body;
  std::string_view m_key;
  JsonMembers& m_found;
  std::size_t m_at = 0;
};

}  // namespace

JsonMembers FindJsonMembers(std::string_view body, std::string_view key) {
  JsonMembers found;
  Reader reader(body, key, found);
  found.readable = reader.Document();
  return found;
}

}  // namespace ph
