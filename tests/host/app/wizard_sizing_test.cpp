/*
 * Runs tables of inputs through the wizard's sizing functions: a DPI is snapped to a step, a
 * logical length is scaled to pixels, and a logical height is picked from the page and the fold
 * state.
 */
#include "app/wizard_sizing.h"

#include <gtest/gtest.h>

#include <climits>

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
