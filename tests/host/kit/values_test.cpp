/*
 * Pins down how layout attribute text becomes numbers, rectangles, colours, alignments and image
 * descriptions, and how a percentage scale is applied to values and to image names. Most tests are
 * tables with one row per case, and the failure message names the row. Bad text is not an error
 * here: each parser has a fixed fallback result that the rows spell out. The last test goes
 * further and resolves names against a small archive built in memory.
 */
#include "kit/core/values.h"

#include <gtest/gtest.h>

#include <climits>

#include "kit/core/resource_store.h"
#include "zip_builder.h"

namespace kit {
namespace {

// The scale is a percentage and halves round away from zero: 17 at 150 is 25.5, so 26, and -17
// gives -26. A nonzero value never shrinks to 0: 4 at 10 would be 0.4 but stays 1. Results beyond
// the int range stop at INT_MAX or INT_MIN.
TEST(ScaleValueTest, Table) {
  const struct {
    int value, scale, expected;
  } cases[] = {
      {1, 150, 2},    {12, 150, 18},   {17, 150, 26},   {89, 150, 134},  {0, 150, 0},
      {600, 150, 900}, {-1, 150, -2},  {-17, 150, -26}, {-12, 150, -18}, {1, 100, 1},
      {1, 125, 1},    {3, 125, 4},     {2, 125, 3},     {1, 10, 1},      {-1, 10, -1},
      {4, 10, 1},     {5, 10, 1},      {15, 10, 2},     {-15, 10, -2},   {14, 200, 28},
      {INT_MAX, 200, INT_MAX},          {INT_MIN, 200, INT_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleValue(c.value, c.scale), c.expected) << c.value << " at " << c.scale;
  }
}

// The width is scaled, not the right edge: left 17 becomes 26 and width 17 becomes 26, so right is
// 52. Scaling 34 directly would give 51 and a width of only 25.
TEST(ScaleValueTest, RectKeepsEqualSizesEqual) {
  // 17 wide at 17 and at 18: both 26 wide at 150, whatever the corners round to.
  EXPECT_EQ(ScaleRect(Rect{17, 1, 34, 18}, 150), (Rect{26, 2, 52, 28}));
  EXPECT_EQ(ScaleRect(Rect{18, 0, 35, 17}, 150), (Rect{27, 0, 53, 26}));
  EXPECT_EQ(ScaleSize(Size{600, 400}, 200), (Size{1200, 800}));
  // 4 becomes 6, and 3 becomes 4.5, which rounds up to 5.
  EXPECT_EQ(ScaleInsets(Rect{4, 3, 4, 3}, 150), (Rect{6, 5, 6, 5}));
}

// Leading blanks and a sign are accepted, reading stops at the first character that is not a
// digit, and overflow stops at INT_MAX.
TEST(NumberTest, LenientParsing) {
  EXPECT_EQ(ParseInt("42"), 42);
  EXPECT_EQ(ParseInt("  -7px"), -7);
  EXPECT_EQ(ParseInt("abc"), 0);
  EXPECT_EQ(ParseInt(""), 0);
  EXPECT_EQ(ParseInt("99999999999"), INT_MAX);
  EXPECT_EQ(ParseRect("572,16,12,12"), (Rect{572, 16, 12, 12}));
  EXPECT_EQ(ParseRect("1;2;3;4"), (Rect{1, 2, 3, 4})) << "any one separator";
  EXPECT_EQ(ParseRect("1,2"), (Rect{1, 2, 0, 0})) << "missing numbers are 0";
  // After "8," the x gives 0 and is itself skipped as the separator. The comma behind it gives
  // another 0, and only then is the second 8 read, as the fourth number.
  EXPECT_EQ(ParseRect("8,x,8,0"), (Rect{8, 0, 0, 8})) << "a bad character ends one number; one separator is skipped";
  EXPECT_EQ(ParseRect(""), (Rect{}));
  EXPECT_EQ(ParseSize("600,400"), (Size{600, 400}));
  EXPECT_EQ(ParseSize("600"), (Size{600, 0}));
  // These fractions have exact binary forms, so comparing doubles for equality is sound.
  EXPECT_EQ(ParseFractions("0.5,0,.25,-1.75"), (std::array<double, 4>{0.5, 0, 0.25, -1.75}));
  EXPECT_EQ(ParseFractions(" 1, +2.,0.125,x"), (std::array<double, 4>{1, 2, 0.125, 0}));
  EXPECT_EQ(ParseFractions("1,x,2,3"), (std::array<double, 4>{1, 0, 0, 2}))
      << "a bad character ends one number; one separator is skipped";
  EXPECT_EQ(ParseFractions("0.5"), (std::array<double, 4>{0.5, 0, 0, 0})) << "missing are 0";
}

// Only the word "true" counts. Blanks are not trimmed, and 1 is false.
TEST(BoolTest, TrueInAnyCase) {
  EXPECT_TRUE(ParseBool("true"));
  EXPECT_TRUE(ParseBool("TRUE"));
  EXPECT_TRUE(ParseBool("True"));
  EXPECT_FALSE(ParseBool("1"));
  EXPECT_FALSE(ParseBool("yes"));
  EXPECT_FALSE(ParseBool(" true"));
  EXPECT_FALSE(ParseBool(""));
}

// One "#" and then one "0x" may precede the hex digits, and reading stops at the first other
// character, so "12g4" is 0x12. Six digits leave the alpha byte 0. More than eight digits give
// 0xFFFFFFFF in the last row.
TEST(ColorTest, Table) {
  const struct {
    const char* text;
    uint32_t color;
  } cases[] = {
      {"#FF333333", 0xFF333333}, {"0xFF333333", 0xFF333333}, {"FF333333", 0xFF333333},
      {"#0xFF333333", 0xFF333333}, {"#333333", 0x00333333}, {"#ffffff", 0x00FFFFFF},
      {"0xFF1C91FF", 0xFF1C91FF}, {"#FFD8D8D8", 0xFFD8D8D8}, {"", 0}, {"#", 0},
      {"zz", 0},  {"12g4", 0x12}, {"0x", 0}, {"##333333", 0}, {" #333333", 0},
      {"#FFFFFFFFFF", 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseColor(c.text), c.color) << c.text;
  // ParseColor gives 0 for a leading blank, as the " #333333" row shows; only the fill variant
  // skips it.
  EXPECT_EQ(ParseFillColor("  \t#FF333333"), 0xFF333333u) << "bkcolor skips leading whitespace";
  EXPECT_EQ(ParseFillColor("0xFFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_EQ(AlphaOf(ParseColor("#333333")), 0);
  EXPECT_EQ(RgbOf(ParseColor("#FF4D4D4D")), 0x4D4D4Du);
}

// "left" is looked for first, so a later match on "center" or "right" overrides it wherever it
// stands in the text. The search is case-sensitive, and text without a match keeps the current
// alignment.
TEST(AlignTest, SubstringRuleLastFoundWins) {
  const struct {
    const char* text;
    HAlign current, expected;
  } cases[] = {
      {"center", HAlign::Left, HAlign::Center},
      {"Center", HAlign::Left, HAlign::Left},        // a capital C changes nothing
      {"CENTER", HAlign::Center, HAlign::Center},
      {"left", HAlign::Center, HAlign::Left},
      {"right", HAlign::Left, HAlign::Right},
      {"leftcenter", HAlign::Right, HAlign::Center},
      {"right left", HAlign::Center, HAlign::Right},  // order of the search, not of the text
      {"top", HAlign::Center, HAlign::Center},
      {"", HAlign::Right, HAlign::Right},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAlign(c.text, c.current), c.expected) << c.text;
}

TEST(ImageValueTest, PlainAndDescriptionForms) {
  EXPECT_EQ(ParseImage("img\\logo.png").file, L"img\\logo.png");
  EXPECT_FALSE(ParseImage("").IsSet());

  const ImageSpec imageSpec = ParseImage(
      "file='img/a.png' dest='1,2,3,4' source='0,0,10,10' corner='2,2,2,2' mask='#FFFF00FF' "
      "fade='300' xtiled='true'");
  EXPECT_EQ(imageSpec.file, L"img/a.png");
  EXPECT_EQ(imageSpec.dest, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(imageSpec.source, (Rect{0, 0, 10, 10}));
  EXPECT_EQ(imageSpec.corner, (Rect{2, 2, 2, 2}));
  EXPECT_EQ(imageSpec.mask, 0xFFFF00FFu);
  // 300 is limited to 255, the largest fade.
  EXPECT_EQ(imageSpec.fade, 255);
  // A key without a field of its own is kept in extras instead of being dropped.
  ASSERT_EQ(imageSpec.extras.size(), 1u);
  EXPECT_EQ(imageSpec.extras[0].first, "xtiled");

  // "res" sets the file name just as "file" does.
  EXPECT_EQ(ParseImage("res='b.png' restype='PNG'").file, L"b.png");
  // Keys are case-sensitive: FILE is no member name.
  EXPECT_FALSE(ParseImage("FILE='b.png'").IsSet());
  // A broken description keeps what was read before the fault.
  EXPECT_EQ(ParseImage("file='c.png' dest='1,2").file, L"c.png");
}

// "@" and the scale go in front of every dot. Scale 100 and names without a dot stay unchanged.
TEST(ImageVariantTest, Names) {
  const struct {
    const wchar_t* name;
    int scale;
    const wchar_t* variant;
  } cases[] = {
      {L"img/logo.png", 100, L"img/logo.png"},
      {L"img/logo.png", 125, L"img/logo@125.png"},
      {L"img/logo.png", 150, L"img/logo@150.png"},
      {L"img/logo.png", 200, L"img/logo@200.png"},
      {L"bk_shadow.png", 150, L"bk_shadow@150.png"},
      {L"img.v2/logo.png", 150, L"img@150.v2/logo@150.png"},  // every dot changes
      {L"noext", 150, L"noext"},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleVariantName(c.name, c.scale), c.variant) << c.name;

  EXPECT_EQ(BaseImageName(L"img/logo@150.png").value_or(L"?"), L"img/logo.png");
  // Only the last dot is restored: the dotted folder stays spoilt.
  EXPECT_EQ(BaseImageName(L"img@150.v2/logo@150.png").value_or(L"?"), L"img@150.v2/logo.png");
  // Without an "@", or without a dot after it, there is no base name to restore.
  EXPECT_FALSE(BaseImageName(L"img/logo.png"));
  EXPECT_FALSE(BaseImageName(L"a.b@150"));
}

TEST(ImageVariantTest, ResolveAgainstArchive) {
  const auto bytes = kit_test::BuildZip({{"img/logo.png", "p"},
                                         {"img/logo@150.png", "p"},
                                         {"img/logo@200.png", "p"},
                                         {"bk_shadow.png", "p"},
                                         {"img.v2/icon.png", "p"}});
  // Declared after bytes, so the store is destroyed before the buffer it was given.
  ResourceStore store;
  ASSERT_TRUE(store.Register(bytes.data(), bytes.size()));
  // Lookup ignores case and the kind of slash, but the result keeps the caller's spelling.
  const struct {
    const wchar_t* name;
    int scale;
    const wchar_t* resolved;  // nullptr: nothing drawn
  } cases[] = {
      {L"img\\logo.png", 100, L"img\\logo.png"},
      {L"img\\logo.png", 125, L"img\\logo.png"},        // no 125 variant: the base image
      {L"img\\logo.png", 150, L"img\\logo@150.png"},
      {L"img\\logo.png", 200, L"img\\logo@200.png"},
      {L"bk_shadow.png", 150, L"bk_shadow.png"},
      {L"IMG/LOGO.PNG", 150, L"IMG/LOGO@150.PNG"},
      {L"img.v2/icon.png", 100, L"img.v2/icon.png"},
      {L"img.v2/icon.png", 150, nullptr},               // dotted folder: not found at all
      {L"img/missing.png", 150, nullptr},
      {L"", 100, nullptr},
  };
  for (const auto& c : cases) {
    const auto resolved = ResolveImageName(store, c.name, c.scale);
    if (c.resolved == nullptr) {
      EXPECT_FALSE(resolved) << c.name << " at " << c.scale;
    } else {
      EXPECT_EQ(resolved.value_or(L"<none>"), c.resolved) << c.name << " at " << c.scale;
    }
  }
}

}  // namespace
}  // namespace kit
