// ASCII letters and hex digits as the formats the program reads them define them (layouts,
// paths, addresses, manifests): only A-Z and a-z fold, whatever the locale, and no other
// character is a letter or a digit. For char and wchar_t alike.
#pragma once

#include <string>

namespace ph {

template <typename Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// -1 for anything but 0-9, a-f and A-F.
template <typename Char>
constexpr int HexDigitValue(Char c) {
  if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
  if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
  if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
  return -1;
}

// The digit of 0-15 and a byte as two digits, in the case asked for.
constexpr wchar_t HexDigitOf(unsigned value, bool upperCase) {
  return static_cast<wchar_t>(value < 10 ? L'0' + value : (upperCase ? L'A' : L'a') + (value - 10));
}
inline void AppendHexByte(std::wstring& text, unsigned char byte, bool upperCase) {
  text.push_back(HexDigitOf(byte >> 4, upperCase));
  text.push_back(HexDigitOf(byte & 0x0F, upperCase));
}

}  // namespace ph
