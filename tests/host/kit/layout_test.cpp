/*
 * Checks pure layout arithmetic: each test feeds rectangles, logical sizes and a percentage scale
 * to a free function and compares the pixel rectangle it returns. The placement tests cover
 * floating controls, vertical stacks and tab pages, and the last two cover the progress fill and
 * the caption hit test. No window or shared state is involved, so the tests can run in any order.
 * Rectangles hold left, top, right and bottom, with the right and bottom edges exclusive.
 */
#include "kit/core/layout.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(PlaceFloatingTest, Table) {
  const Rect page{0, 0, 600, 400};
  const struct {
    FloatPlacement placement;
    int scale;
    Rect expected;
  } cases[] = {
      {{{572, 16}, 12, 12}, 100, {572, 16, 584, 28}},
      {{{572, 16}, 12, 12}, 150, {858, 24, 876, 42}},
      {{{0, 400}, 600, 1}, 150, {0, 600, 900, 602}},
      {{{-20, -10}, 10, 5}, 100, {580, 390, 590, 395}},   // negative: from the right/bottom
      {{{10, 10}, 0, 0}, 100, {10, 10, 10, 10}},
      {{{0, 0}, 100, 100, true, 0.5, 0.25, 0.5, 0.25}, 100, {300, 100, 400, 200}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceFloating(c.placement, page, c.scale), c.expected);
  }
  // Relative to the container's corner.
  EXPECT_EQ(PlaceFloating({{40, 316}, 181, 16}, Rect{10, 20, 610, 420}, 100),
            (Rect{50, 336, 231, 352}));
}

TEST(PlaceFloatingTest, AbsurdValuesSaturate) {
  const Rect page{0, 0, 600, 400};
  const Rect far = PlaceFloating({{2147483647, 16}, 2147483647, 12}, page, 200);
  EXPECT_EQ(far.left, 2147483647);
  EXPECT_EQ(far.right, 2147483647) << "no wrap to a negative edge";
  EXPECT_EQ(far.bottom, 56);
  // Fraction offsets are clamped to two thousand million either way. Edges are computed
  // independently, so left can end up beyond right.
  const Rect odd = PlaceFloating({{0, 0}, 10, 10, true, 1e300, -1e300, 0.0 / 0.0, 0}, page, 100);
  EXPECT_EQ(odd.left, 2000000000);
  EXPECT_EQ(odd.top, -2000000000);
  EXPECT_EQ(odd.right, 10) << "a NaN fraction adds nothing";
  const auto stacked = StackVertically({{0, 2147483647}, {0, 2147483647}}, page, 100);
  EXPECT_EQ(stacked[1].top, 2147483647);
  EXPECT_EQ(stacked[1].bottom, 2147483647);
}

// The fixed item takes 100, and the two zero heights share the remaining 300 as 150 each. A zero
// width means the full width of the area.
TEST(StackVerticallyTest, FixedAndSharedHeights) {
  const Rect area{0, 0, 600, 400};
  auto placed = StackVertically({{600, 100}, {0, 0}, {200, 0}}, area, 100);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0], (Rect{0, 0, 600, 100}));
  EXPECT_EQ(placed[1], (Rect{0, 100, 600, 250}));
  EXPECT_EQ(placed[2], (Rect{0, 250, 200, 400}));

  placed = StackVertically({{0, 0}, {0, 0}, {0, 0}}, Rect{0, 0, 10, 100}, 100);
  EXPECT_EQ(placed[0].Height(), 33);
  EXPECT_EQ(placed[2], (Rect{0, 66, 10, 100})) << "the last takes the rest";

  placed = StackVertically({{600, 400}}, Rect{0, 0, 900, 600}, 150);
  EXPECT_EQ(placed[0], (Rect{0, 0, 900, 600}));

  placed = StackVertically({{0, 500}, {0, 0}}, area, 100);
  EXPECT_EQ(placed[1], (Rect{0, 500, 600, 500})) << "nothing left: empty, not negative";
}

TEST(TabPageTest, FixedSizeAtTopLeft) {
  EXPECT_EQ(PlaceTabPage(0, 0, Rect{0, 0, 600, 560}, 100), (Rect{0, 0, 600, 560}));
  EXPECT_EQ(PlaceTabPage(100, 0, Rect{5, 5, 600, 560}, 200), (Rect{5, 5, 205, 560}));
}

// Widths truncate: 33 of 100 gives 171.6 and becomes 171. A range with min equal to max gives 0
// instead of dividing by zero.
TEST(ProgressFillTest, Table) {
  const Rect bar{40, 342, 560, 350};  // 520 wide
  const struct {
    int min, max, value, width;
  } cases[] = {
      {0, 100, 0, 0},   {0, 100, 50, 260}, {0, 100, 100, 520}, {0, 100, 33, 171},
      {0, 0, 0, 0},     {5, 5, 5, 0},      {10, 20, 15, 260},  {0, 3, 1, 173},
  };
  for (const auto& c : cases) {
    const Rect filled = ProgressFillRect(bar, c.min, c.max, c.value);
    EXPECT_EQ(filled.left, 40);
    EXPECT_EQ(filled.Width(), c.width) << c.min << ".." << c.max << " = " << c.value;
    EXPECT_EQ(filled.top, 342);
    EXPECT_EQ(filled.bottom, 350);
  }
}

// The caption's left, top and right are insets and its bottom is the band's lower limit. With a
// right inset of 20, x = 580 is the first column outside. A bottom of -1 extends the band over the
// full client height, while 0 leaves it empty.
TEST(CaptionBandTest, Table) {
  const Size client{600, 400};
  const struct {
    Rect caption;
    Point pt;
    bool inside;
  } cases[] = {
      {{0, 0, 0, 60}, {0, 0}, true},     {{0, 0, 0, 60}, {599, 59}, true},
      {{0, 0, 0, 60}, {10, 60}, false},  {{10, 0, 0, 60}, {9, 5}, false},
      {{10, 0, 0, 60}, {10, 5}, true},   {{0, 0, 20, 60}, {579, 5}, true},
      {{0, 0, 20, 60}, {580, 5}, false}, {{0, 5, 0, 60}, {1, 4}, false},
      {{0, 0, 0, -1}, {1, 399}, true},   {{0, 0, 0, 0}, {1, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InCaptionBand(c.pt, client, c.caption), c.inside) << c.pt.x << "," << c.pt.y;
  }
}

}  // namespace
}  // namespace kit
