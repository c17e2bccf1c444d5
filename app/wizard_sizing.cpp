#include "app/wizard_sizing.h"

#include <climits>

namespace ph {

namespace {
constexpr int kDpiSteps[] = {96, 144, 192};
// The close icon of every page: 12 x 12, 16 from the top and from the right edge.
constexpr int kCloseIconSize = 12;
constexpr int kCloseIconInset = 16;

// Working in long long keeps the difference of any two int values from overflowing.
long long Distance(long long a, long long b) { return a > b ? a - b : b - a; }
}  // namespace

int SnapDpiToStep(int dpi) {
  int best = kDpiSteps[0];
  long long bestDistance = Distance(dpi, best);
  for (int step : kDpiSteps) {
    const long long distance = Distance(dpi, step);
    // For 120, both 96 and 144 are 24 away, and the tie goes to 144.
    if (distance < bestDistance || (distance == bestDistance && step > best)) {
      best = step;
      bestDistance = distance;
    }
  }
  return best;
}

int FittingDpiStep(int dpi, int workWidth, int workHeight) {
  const int snapped = SnapDpiToStep(dpi);
  int chosen = kDpiSteps[0];
  for (int step : kDpiSteps) {
    if (step > snapped) break;
    const unsigned scale = ScaleForDpiStep(step);
    if (ScaledWindowLength(scale, kWizardLogicalWidth) <= workWidth &&
        ScaledWindowLength(scale, kWizardUnfoldedHeight) <= workHeight) {
      chosen = step;
    }
  }
  return chosen;
}

ScreenRect KeepCloseIconOnScreen(ScreenRect window, unsigned scalePercent, ScreenRect workArea) {
  const int inset = ScaledWindowLength(scalePercent, kCloseIconInset);
  const int size = ScaledWindowLength(scalePercent, kCloseIconSize);
  // The icon's edges as they are now.
  const long long iconLeft = static_cast<long long>(window.right) - inset - size;
  const long long iconRight = static_cast<long long>(window.right) - inset;
  const long long iconTop = static_cast<long long>(window.top) + inset;
  const long long iconBottom = iconTop + size;
  long long dx = 0, dy = 0;
  if (iconLeft < workArea.left) dx = workArea.left - iconLeft;
  if (iconRight > workArea.right) dx = workArea.right - iconRight;
  if (iconTop < workArea.top) dy = workArea.top - iconTop;
  if (iconBottom > workArea.bottom) dy = workArea.bottom - iconBottom;
  auto moved = [](int value, long long by) {
    const long long v = value + by;
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
  };
  return ScreenRect{moved(window.left, dx), moved(window.top, dy), moved(window.right, dx),
                    moved(window.bottom, dy)};
}

unsigned ScaleForDpiStep(int step) { return static_cast<unsigned>(step * 100 / 96); }

int ScaledWindowLength(unsigned scalePercent, int logicalLength) {
  // volatile keeps the 32-bit x87 build from carrying extended precision between the steps.
  volatile float factor = static_cast<float>(scalePercent) / 100.0f;
  // At 150 per cent, 560 gives 840.
  volatile float product = factor * static_cast<float>(logicalLength);
  return static_cast<int>(product);
}

int WizardLogicalHeight(int page, bool customInstallSelected) {
  return page == 0 && customInstallSelected ? kWizardUnfoldedHeight : kWizardFoldedHeight;
}

}  // namespace ph
