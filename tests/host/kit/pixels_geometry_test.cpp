// The kit's pixel arithmetic and window placement rules (plain functions).
#include <gtest/gtest.h>

#include "kit/core/pixel_surface.h"
#include "kit/core/window_geometry.h"

namespace kit {
namespace {

// Exercises the pixel and placement functions on small inputs whose results can be worked out by
// hand. The pixel tests wrap a local vector in a surface, draw into it and read single pixels back
// by index; Solid supplies their source images. The placement tests feed tables of corners, sizes
// and areas through one function and compare the outcome. No test depends on another, and no
// window is opened.
TEST(PixelBlend, OpaqueSourceReplacesAndTransparentLeavesTheDestination) {
  // Sources are premultiplied, so the result is source plus destination times (255 - alpha) / 255.
  // For the half-transparent red below, white keeps 127 (0x7F) per channel, and red becomes 0x80 +
  // 0x7F = 0xFF.
  EXPECT_EQ(BlendOver(0xFF123456u, 0xFFABCDEFu), 0xFFABCDEFu);
  EXPECT_EQ(BlendOver(0xFF123456u, 0x00000000u), 0xFF123456u);
  // Half-transparent red (premultiplied 0x80800000) over white.
  EXPECT_EQ(BlendOver(0xFFFFFFFFu, PremultiplyArgb(0x80FF0000u)), 0xFFFF7F7Fu);
}

TEST(PixelFill, FillsOnlyInsideTheSurfaceAndBlendsPartialAlpha) {
  std::vector<uint32_t> pixels(4 * 3, 0xFF000000u);
  const PixelSurface s{pixels.data(), 4, 3, 4};
  FillArea(s, Rect{-5, 1, 2, 10}, 0xFF00FF00u);  // clipped to x 0..1, y 1..2
  // Rows are 4 pixels apart: index 0 lies above the fill, 4 is x 0 of row 1, and 6 is x 2, just
  // past the exclusive right edge.
  EXPECT_EQ(pixels[0], 0xFF000000u);
  EXPECT_EQ(pixels[4], 0xFF00FF00u);
  EXPECT_EQ(pixels[4 + 2], 0xFF000000u);
  FillArea(s, Rect{0, 0, 4, 1}, 0x00FFFFFFu);  // alpha 0 draws nothing
  EXPECT_EQ(pixels[1], 0xFF000000u);
}

// The opaque flag is taken from p alone. A test that overwrites the pixels afterwards keeps the
// flag of the original colour.
PixelImage Solid(int w, int h, uint32_t p) {
  PixelImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h, p);
  image.opaque = (p >> 24) == 255;
  return image;
}

// The filter weights must add up to exactly one, or rounding would shift the colour. The sizes
// cover a plain copy, uneven enlarging, shrinking, and 160 x 1, which stretches one axis while
// squeezing the other.
TEST(PixelResample, SolidColourStaysExactAtEverySize) {
  const PixelImage source = Solid(16, 16, 0xFF3EA8FFu);
  for (const Size size : {Size{16, 16}, Size{24, 24}, Size{20, 20}, Size{7, 3}, Size{160, 1}}) {
    const PixelImage out = Resample(source, Rect{0, 0, 16, 16}, size.cx, size.cy);
    ASSERT_EQ(out.width, size.cx);
    for (uint32_t p : out.pixels) ASSERT_EQ(p, 0xFF3EA8FFu) << size.cx << "x" << size.cy;
  }
}

TEST(PixelResample, ShrinkingAveragesAndEnlargingInterpolates) {
  PixelImage stripes = Solid(4, 1, 0);
  stripes.pixels = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
  const PixelImage half = Resample(stripes, Rect{0, 0, 4, 1}, 2, 1);
  // Each output pixel covers one white and one black stripe, so the mean is 127.5; the tolerance
  // leaves room for a filter that reaches into neighbouring stripes.
  for (uint32_t p : half.pixels) EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 40);
  PixelImage two = Solid(2, 1, 0);
  two.pixels = {0xFF000000u, 0xFFFFFFFFu};
  const PixelImage wide = Resample(two, Rect{0, 0, 2, 1}, 8, 1);
  // Brightness may not dip on the way from black to white, and both end pixels must keep their
  // exact source values.
  for (int x = 1; x < 8; ++x) EXPECT_GE(wide.pixels[x] & 0xFF, wide.pixels[x - 1] & 0xFF);
  EXPECT_EQ(wide.pixels[0] & 0xFF, 0u);
  EXPECT_EQ(wide.pixels[7] & 0xFF, 255u);
  // A source part outside the image gives nothing.
  EXPECT_TRUE(Resample(two, Rect{5, 0, 9, 1}, 4, 4).IsEmpty());
}

TEST(PixelBlendImage, DrawsOnlyInsideTheClip) {
  std::vector<uint32_t> pixels(5 * 5, 0xFFFFFFFFu);
  const PixelSurface s{pixels.data(), 5, 5, 5};
  // At (-1, -1) the image covers x and y from -1 to 1, and the clip keeps only column 0, so just
  // pixels 0 and 5 change.
  BlendImage(s, Solid(3, 3, 0xFF0000FFu), Point{-1, -1}, Rect{0, 0, 1, 5});
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_EQ(pixels[5], 0xFF0000FFu);
  EXPECT_EQ(pixels[1], 0xFFFFFFFFu);   // outside the clip
  EXPECT_EQ(pixels[10], 0xFFFFFFFFu);  // below the image
}

struct CenterCase {
  Size size;
  Rect reference;
  Rect work;
  Point expected;
};

// Centring comes first, then clamping. Over the owner at 100..700, x is 400 - 180 = 220; for the
// owner at 1100..1700 it would be 1220 and is pulled back to 1280 - 360 = 920.
TEST(WindowPlacement, CentresAndStaysInsideTheWorkArea) {
  const Rect work{0, 0, 1280, 994};
  const CenterCase cases[] = {
      {{600, 400}, work, work, {340, 297}},
      {{360, 164}, {100, 100, 700, 500}, work, {220, 218}},    // over an owner
      {{360, 164}, {-400, -300, 200, 100}, work, {0, 0}},      // owner off the top-left
      {{360, 164}, {1100, 900, 1700, 1300}, work, {920, 830}}, // off the bottom-right
      {{1500, 1200}, work, work, {0, 0}},                      // larger: left and top edges win
  };
  for (const CenterCase& c : cases) {
    const Point p = CenterInside(c.size, c.reference, c.work);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

// Only crossing the right or bottom edge moves the window, and never past the area's left or top.
// A height of 560 in 738 gives y 178; a height of 840 would give -102, so the top edge, 0, wins.
TEST(WindowPlacement, AGrownWindowMovesBackInsideTheWorkArea) {
  struct Case {
    const char* what;
    Point corner;
    Size size;
    Point expected;
  };
  const Rect work{0, 0, 1024, 738};  // a 1024 x 768 screen less a 30-pixel taskbar
  const Case cases[] = {
      {"fits: stays", {212, 169}, {600, 560}, {212, 169}},
      {"touches the edge: stays", {0, 178}, {600, 560}, {0, 178}},
      {"bottom crosses: up just enough", {212, 184}, {600, 560}, {212, 178}},
      {"150 % unfolded on 1024 x 768", {62, 84}, {900, 840}, {62, 0}},
      {"right crosses: left just enough", {500, 10}, {600, 400}, {424, 10}},
      {"wider and taller than the area: its top-left corner", {12, 15}, {1200, 1120}, {0, 0}},
      {"above the area but fits: not moved down", {100, -50}, {600, 400}, {100, -50}},
      {"above the area and too tall: the top", {100, -50}, {600, 900}, {100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeepInsideWorkArea(c.corner, c.size, work), c.expected);
  }
  // A work area that does not start at 0 (a second monitor, a taskbar on top).
  EXPECT_EQ(KeepInsideWorkArea(Point{1100, 700}, Size{900, 600}, Rect{1024, 40, 2304, 1024}),
            (Point{1100, 424}));
  // 2304 - 1300 = 1004 and 1024 - 1100 = -76 both fall before the area's origin, so its corner
  // (1024, 40) is used rather than 0.
  EXPECT_EQ(KeepInsideWorkArea(Point{1100, 700}, Size{1300, 1100}, Rect{1024, 40, 2304, 1024}),
            (Point{1024, 40}));
}

TEST(WindowPlacement, RescaleTruncatesAndShadowGrowsEverySide) {
  EXPECT_EQ(RescaleSize(Size{600, 400}, 100, 150), (Size{900, 600}));
  EXPECT_EQ(RescaleSize(Size{900, 600}, 150, 125), (Size{750, 500}));
  // 601 * 100 / 150 is 400.67 and 401 * 100 / 150 is 267.33; both fractions are dropped.
  EXPECT_EQ(RescaleSize(Size{601, 401}, 150, 100), (Size{400, 267}));
  EXPECT_EQ(ShadowRect(Rect{10, 20, 30, 40}, 14), (Rect{-4, 6, 44, 54}));
  EXPECT_EQ(ShadowRect(Rect{10, 20, 30, 40}, -5), (Rect{15, 25, 25, 35}));
}

// Cells run row by row with the middle skipped: 0 to 2 top, 3 left, 4 right, 5 to 7 bottom. The
// 628 x 428 target is a 600 x 400 window with 14 pixels of shadow on each side.
TEST(NineGrid, CornersKeepTheirSizeAndTheMiddleIsLeftOut) {
  const auto cells = NineGridFrame(Size{68, 68}, Rect{0, 0, 628, 428}, Rect{14, 14, 14, 14});
  EXPECT_EQ(cells[0].dest, (Rect{0, 0, 14, 14}));
  EXPECT_EQ(cells[0].source, (Rect{0, 0, 14, 14}));
  EXPECT_EQ(cells[1].dest, (Rect{14, 0, 614, 14}));    // top edge stretched
  EXPECT_EQ(cells[1].source, (Rect{14, 0, 54, 14}));
  EXPECT_EQ(cells[4].dest, (Rect{614, 14, 628, 414}));  // right edge (index 4: after the hole)
  EXPECT_EQ(cells[7].dest, (Rect{614, 414, 628, 428}));
  EXPECT_EQ(cells[7].source, (Rect{54, 54, 68, 68}));
  for (const auto& cell : cells) EXPECT_FALSE(cell.dest == (Rect{14, 14, 614, 414}));
  // Insets larger than the image do not cross.
  const auto small = NineGridFrame(Size{10, 10}, Rect{0, 0, 100, 100}, Rect{8, 8, 8, 8});
  // Insets of 8 + 8 exceed the 10-pixel image, so the top corners' source parts must be cut back
  // until they no longer overlap.
  EXPECT_LE(small[0].source.right, small[2].source.left);
}

}  // namespace
}  // namespace kit
