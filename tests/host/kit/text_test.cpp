#include "kit/core/text.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(TextTest, RoundTripsChineseAndAstralCharacters) {
  const std::string utf8 = "\xE5\x83\x8F\xE7\xB4\xA0 img/logo.png \xF0\x9F\x98\x80";
  const std::wstring wide = Utf8ToWide(utf8);
  // 像, 素, then the ASCII, then U+1F600 (two units in UTF-16, one in UTF-32).
  EXPECT_EQ(wide[0], L'\x50CF');
  EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 18u : 17u);
  EXPECT_EQ(WideToUtf8(wide), utf8);
}

TEST(TextTest, InvalidUtf8BecomesReplacementCharacter) {
  const struct {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"a\xFF" "b", L"a\xFFFD" L"b"},
      {"\xE5\x83", L"\xFFFD"},               // truncated sequence
      {"\xC0\xAF", L"\xFFFD"},               // overlong "/"
      {"\xED\xA0\x80", L"\xFFFD"},           // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.in;
}

TEST(TextTest, UnpairedSurrogateBecomesReplacementCharacter) {
  std::wstring wide = L"a";
  wide.push_back(static_cast<wchar_t>(0xD800));
  wide += L"b";
  EXPECT_EQ(WideToUtf8(wide), "a\xEF\xBF\xBD" "b");
}

TEST(TextTest, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(EqualsIgnoreAsciiCase("IMG/Logo.PNG", "img/logo.png"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("img/logo.png", "img/logo.pn"));
  // Non-ASCII bytes compare exactly: "Ä" (C3 84) and "ä" (C3 A4) differ.
  EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC3\x84", "\xC3\xA4"));
}

}  // namespace
}  // namespace kit
