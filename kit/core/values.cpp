#include "kit/core/values.h"

#include <climits>

#include "common/ascii.h"
#include "common/decimal_text.h"
#include "kit/core/resource_store.h"
#include "kit/core/text.h"

namespace kit {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ClampToInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Reads decimal integers the way strtol does, from a cursor that never leaves the value.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : m_text(text) {}

  int Int() {
    size_t p = m_pos;
    const bool negative = SkipBlanksAndSign(p);
    if (p >= m_text.size() || !IsDigit(m_text[p])) return 0;  // no number: cursor stays
    long long value = 0;
    while (p < m_text.size() && IsDigit(m_text[p])) {
      if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (m_text[p] - '0');
      ++p;
    }
    m_pos = p;
    return ClampToInt(negative ? -value : value);
  }

  // A decimal fraction ("0.5", "-1", ".25") as strtod reads one without an exponent. Read here
  // rather than by strtod: the C library's reader brings some 20 KB into the program.
  double Fraction() {
    size_t p = m_pos;
    const bool negative = SkipBlanksAndSign(p);
    // The digits as one whole number over a power of ten: one rounding, as strtod would give.
    double value = 0;
    double divisor = 1;
    bool digits = false;
    for (; p < m_text.size() && IsDigit(m_text[p]); ++p, digits = true) {
      value = value * 10 + (m_text[p] - '0');
    }
    if (p < m_text.size() && m_text[p] == '.') {
      for (++p; p < m_text.size() && IsDigit(m_text[p]); ++p, digits = true, divisor *= 10) {
        value = value * 10 + (m_text[p] - '0');
      }
    }
    value /= divisor;
    if (!digits) return 0;  // no number: cursor stays
    m_pos = p;
    return negative ? -value : value;
  }

  // The one separator character between two numbers, whatever it is.
  void SkipSeparator() {
    if (m_pos < m_text.size()) ++m_pos;
  }

 private:
  // Leading whitespace and an optional sign, as strtol and strtod take them; true for "-".
  bool SkipBlanksAndSign(size_t& p) const {
    while (p < m_text.size() && IsSpace(m_text[p])) ++p;
    if (p >= m_text.size() || (m_text[p] != '+' && m_text[p] != '-')) return false;
    return m_text[p++] == '-';
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

int ParseInt(std::string_view value) { return NumberReader(value).Int(); }

// Missing numbers count as 0: "12,,5" gives 12, 0, 5, 0. A separator is exactly one character,
// with spaces allowed after it but not before: "4 , 8" reads as 4, 0, 8, 0.
Rect ParseRect(std::string_view value) {
  NumberReader reader(value);
  Rect r;
  r.left = reader.Int();
  reader.SkipSeparator();
  r.top = reader.Int();
  reader.SkipSeparator();
  r.right = reader.Int();
  reader.SkipSeparator();
  r.bottom = reader.Int();
  return r;
}

Size ParseSize(std::string_view value) {
  NumberReader reader(value);
  Size s;
  s.cx = reader.Int();
  reader.SkipSeparator();
  s.cy = reader.Int();
  return s;
}

std::array<double, 4> ParseFractions(std::string_view value) {
  NumberReader reader(value);
  std::array<double, 4> fractions{};
  for (size_t i = 0; i < fractions.size(); ++i) {
    if (i > 0) reader.SkipSeparator();
    fractions[i] = reader.Fraction();
  }
  return fractions;
}

bool ParseBool(std::string_view value) { return EqualsIgnoreAsciiCase(value, "true"); }

uint32_t ParseColor(std::string_view value) {
  size_t p = 0;
  if (p < value.size() && value[p] == '#') ++p;
  if (p + 1 < value.size() && value[p] == '0' && (value[p + 1] == 'x' || value[p + 1] == 'X') &&
      p + 2 < value.size() && ph::HexDigitValue(value[p + 2]) >= 0) {
    p += 2;
  }
  uint32_t color = 0;
  while (p < value.size() && ph::HexDigitValue(value[p]) >= 0) {
    // Longer numbers saturate, as strtoul does.
    if (color > 0x0FFFFFFFu) {
      color = 0xFFFFFFFFu;
    } else {
      color = (color << 4) | static_cast<uint32_t>(ph::HexDigitValue(value[p]));
    }
    ++p;
  }
  return color;
}

// ParseColor itself would stop at a leading space and return 0.
uint32_t ParseFillColor(std::string_view value) {
  size_t p = 0;
  while (p < value.size() && IsSpace(value[p])) ++p;
  return ParseColor(value.substr(p));
}

int ScaleValue(int value, int scale) {
  if (value == 0) return 0;
  const long long product = static_cast<long long>(value) * scale;
  // Halves round away from zero on both sides: at scale 150, 5 becomes 8 and -5 becomes -8.
  long long scaled = product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
  // A value that was not zero must not vanish: 1 at scale 25 stays 1.
  if (scaled == 0) scaled = value > 0 ? 1 : -1;
  return ClampToInt(scaled);
}

Rect ScaleRect(const Rect& logical, int scale) {
  const int left = ScaleValue(logical.left, scale);
  const int top = ScaleValue(logical.top, scale);
  // Scales the width, not the right edge, so equal widths stay equal wherever the rectangle
  // starts: 1..4 at 150 becomes 2..7, where scaling 4 by itself would give 6.
  const long long width = ScaleValue(ClampToInt(static_cast<long long>(logical.right) - logical.left), scale);
  const long long height = ScaleValue(ClampToInt(static_cast<long long>(logical.bottom) - logical.top), scale);
  return Rect{left, top, ClampToInt(left + width), ClampToInt(top + height)};
}

Size ScaleSize(const Size& logical, int scale) {
  return Size{ScaleValue(logical.cx, scale), ScaleValue(logical.cy, scale)};
}

Rect ScaleInsets(const Rect& insets, int scale) {
  return Rect{ScaleValue(insets.left, scale), ScaleValue(insets.top, scale),
              ScaleValue(insets.right, scale), ScaleValue(insets.bottom, scale)};
}

// The tests run in a fixed order and the last match wins: "right left" gives Right. With no match,
// current is returned.
HAlign ParseAlign(std::string_view value, HAlign current) {
  if (value.find("left") != std::string_view::npos) current = HAlign::Left;
  if (value.find("center") != std::string_view::npos) current = HAlign::Center;
  if (value.find("right") != std::string_view::npos) current = HAlign::Right;
  return current;
}

ImageSpec ParseImage(std::string_view value) {
  ImageSpec imageSpec;
  if (value.find("='") == std::string_view::npos) {
    imageSpec.file = Utf8ToWide(value);
    return imageSpec;
  }
  // key='value' pairs separated by spaces.
  size_t p = 0;
  while (p < value.size()) {
    while (p < value.size() && value[p] == ' ') ++p;
    const size_t equals = value.find('=', p);
    if (equals == std::string_view::npos) break;
    const std::string_view key = value.substr(p, equals - p);
    // Malformed text ends the loop and keeps the pairs read before it.
    if (equals + 1 >= value.size() || value[equals + 1] != '\'') break;
    const size_t close = value.find('\'', equals + 2);
    if (close == std::string_view::npos) break;
    const std::string_view item = value.substr(equals + 2, close - equals - 2);
    p = close + 1;
    if (key == "file" || key == "res") {
      imageSpec.file = Utf8ToWide(item);
    } else if (key == "restype") {
      imageSpec.resType = Utf8ToWide(item);
    } else if (key == "dest") {
      imageSpec.dest = ParseRect(item);
    } else if (key == "source") {
      imageSpec.source = ParseRect(item);
    } else if (key == "corner") {
      imageSpec.corner = ParseRect(item);
    } else if (key == "mask") {
      imageSpec.mask = ParseColor(item);
    } else if (key == "fade") {
      const int fade = ParseInt(item);
      imageSpec.fade = fade < 0 ? 0 : (fade > 255 ? 255 : fade);
    } else {
      // Unknown keys are kept as text rather than dropped.
      imageSpec.extras.emplace_back(std::string(key), std::string(item));
    }
  }
  return imageSpec;
}

std::wstring ScaleVariantName(std::wstring_view name, int scale) {
  if (scale == 100) return std::wstring(name);
  const std::wstring insert = L"@" + ph::DecimalText(scale) + L".";
  std::wstring out;
  out.reserve(name.size() + insert.size());
  for (wchar_t c : name) {
    if (c == L'.') {
      out += insert;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::wstring> BaseImageName(std::wstring_view name) {
  const size_t at = name.rfind(L'@');
  const size_t dot = name.rfind(L'.');
  if (at == std::wstring_view::npos || dot == std::wstring_view::npos || at > dot) {
    return std::nullopt;
  }
  std::wstring base(name.substr(0, at));
  base.append(name.substr(dot));
  return base;
}

std::optional<std::wstring> ResolveImageName(const ResourceStore& store, std::wstring_view name,
                                             int scale) {
  if (name.empty()) return std::nullopt;
  std::wstring variant = ScaleVariantName(name, scale);
  if (store.Exists(variant)) return variant;
  std::optional<std::wstring> base = BaseImageName(variant);
  if (base && store.Exists(*base)) return base;
  return std::nullopt;
}

}  // namespace kit
