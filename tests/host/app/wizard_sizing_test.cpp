#include "app/wizard_sizing.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

struct SnapCase {
  int dpi;
  int step;
};

// The steps are 96, 144 and 192, so the halfway points are 120 and 168, and both go up. Values
// beyond the ends, zero and negatives included, take the nearest end; the int limits would expose
// an overflowing distance.
TEST(SnapDpiToStep, TakesTheNearestStepAndTheLargerOneHalfway) {
  const SnapCase cases[] = {
      {72, 96},   {96, 96},   {119, 96},  {120, 144}, {121, 144}, {144, 144}, {167, 144},
      {168, 192}, {169, 192}, {192, 192}, {240, 192}, {288, 192}, {0, 96},    {-40, 96},
      {65535, 192}, {INT_MIN, 96}, {INT_MAX, 192},
  };
  for (const SnapCase& c : cases) {
    EXPECT_EQ(ph::SnapDpiToStep(c.dpi), c.step) << "dpi " << c.dpi;
  }
}

TEST(FittingDpiStep, TakesTheLargestStepWhoseUnfoldedWindowFitsTheWorkArea) {
  struct Case {
    int dpi;
    int workWidth, workHeight;
    int step;
  };
  const Case cases[] = {
      // Roomy screens: the snapped step.
      {96, 1920, 1040, 96},   {144, 1920, 1040, 144}, {192, 2560, 1400, 192},
      {120, 1920, 1040, 144}, {168, 2560, 1400, 192},
      // 1024 x 768 (its work area less a taskbar): 900 x 840 and 1200 x 1120 do not fit.
      {144, 1024, 768, 96},   {144, 1024, 728, 96},   {192, 1024, 768, 96},
      // 1280 x 1024: 1200 x 1120 does not fit, 900 x 840 does.
      {192, 1280, 1024, 144}, {192, 1280, 984, 144},  {144, 1280, 1024, 144},
      // Exactly the unfolded size fits; a pixel less does not.
      {144, 900, 840, 144},   {144, 900, 839, 96},    {144, 899, 840, 96},
      {192, 1200, 1120, 192}, {192, 1200, 1119, 144},
      // Nothing fits: the smallest step, never a larger one.
      {192, 640, 480, 96},    {96, 0, 0, 96},         {96, -5, -5, 96},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::FittingDpiStep(c.dpi, c.workWidth, c.workHeight), c.step)
        << "dpi " << c.dpi << " on " << c.workWidth << " x " << c.workHeight;
  }
  EXPECT_EQ(ph::ScaleForDpiStep(96), 100u);
  EXPECT_EQ(ph::ScaleForDpiStep(144), 150u);
  EXPECT_EQ(ph::ScaleForDpiStep(192), 200u);
}

TEST(KeepCloseIconOnScreen, MovesADraggedWindowBackJustEnoughForItsCloseIcon) {
  using ph::ScreenRect;
  const ScreenRect work{0, 0, 1280, 984};
  struct Case {
    ScreenRect window;
    unsigned scale;
    ScreenRect expected;
  };
  const Case cases[] = {
      // Inside, or only partly off-screen with the icon seen: unchanged.
      {{100, 100, 700, 500}, 100, {100, 100, 700, 500}},
      {{-500, 100, 100, 500}, 100, {-500, 100, 100, 500}},
      {{100, 900, 700, 1300}, 100, {100, 900, 700, 1300}},
      // Dragged above the top: the icon's top (16, 24, 32 from the window's) at the work area's.
      {{100, -50, 700, 350}, 100, {100, -16, 700, 384}},
      {{100, -100, 1000, 500}, 150, {100, -24, 1000, 576}},
      {{100, -300, 1300, 500}, 200, {100, -32, 1300, 768}},
      // Past the right edge, or the left one, or the bottom: the icon comes back.
      {{900, 100, 1500, 500}, 100, {696, 100, 1296, 500}},
      {{-650, 100, -50, 500}, 100, {-572, 100, 28, 500}},
      {{100, 980, 700, 1380}, 100, {100, 956, 700, 1356}},
  };
  for (const Case& c : cases) {
    const ScreenRect got = ph::KeepCloseIconOnScreen(c.window, c.scale, work);
    EXPECT_EQ((std::vector<int>{got.left, got.top, got.right, got.bottom}),
              (std::vector<int>{c.expected.left, c.expected.top, c.expected.right,
                                c.expected.bottom}))
        << c.window.left << "," << c.window.top << " at " << c.scale;
  }
}

struct SizeCase {
  unsigned scale;
  int logical;
  int pixels;
};

TEST(ScaledWindowLength, GivesTheWizardSizesAtEachStep) {
  const SizeCase cases[] = {
      {100, 600, 600}, {100, 400, 400},  {100, 560, 560},  {150, 600, 900},
      {150, 400, 600}, {150, 560, 840},  {200, 600, 1200}, {200, 400, 800},
      {200, 560, 1120}, {125, 600, 750}, {125, 400, 500},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(ph::ScaledWindowLength(c.scale, c.logical), c.pixels)
        << "scale " << c.scale << " logical " << c.logical;
  }
}

TEST(ScaledWindowLength, TruncatesTheSinglePrecisionProduct) {
  // 1.05f is a little below 1.05 and 1.05f * 400 rounds to a float below 420: exact or double
  // arithmetic would give 420 here.
  const SizeCase cases[] = {
      {105, 400, 419}, {106, 600, 635}, {143, 600, 857}, {168, 600, 1007}, {210, 400, 839},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(ph::ScaledWindowLength(c.scale, c.logical), c.pixels)
        << "scale " << c.scale << " logical " << c.logical;
  }
}

// Both conditions are needed for 560: page 0 and unfolded. A page index of -1 gets the folded
// height.
TEST(WizardLogicalHeight, UnfoldsOnlyOnTheOptionsPage) {
  EXPECT_EQ(ph::WizardLogicalHeight(0, true), 560);
  EXPECT_EQ(ph::WizardLogicalHeight(0, false), 400);
  EXPECT_EQ(ph::WizardLogicalHeight(1, true), 400);
  EXPECT_EQ(ph::WizardLogicalHeight(2, true), 400);
  EXPECT_EQ(ph::WizardLogicalHeight(-1, true), 400);
}

}  // namespace
