#include "app/wizard_sizing.h"

namespace ph {

namespace {
constexpr int kDpiSteps[] = {96, 144, 192};

long long Distance(long long a, long long b) { return a > b ? a - b : b - a; }
}  // namespace

int SnapDpiToStep(int dpi) {
  int best = kDpiSteps[0];
  long long bestDistance = Distance(dpi, best);
  for (int step : kDpiSteps) {
    const long long distance = Distance(dpi, step);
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

unsigned ScaleForDpiStep(int step) { return static_cast<unsigned>(step * 100 / 96); }

int ScaledWindowLength(unsigned scalePercent, int logicalLength) {
  // volatile keeps the 32-bit x87 build from carrying extended precision between the steps.
  volatile float factor = static_cast<float>(scalePercent) / 100.0f;
  volatile float product = factor * static_cast<float>(logicalLength);
  return static_cast<int>(product);
}

int WizardLogicalHeight(int page, bool customInstallSelected) {
  return page == 0 && customInstallSelected ? kWizardUnfoldedHeight : kWizardFoldedHeight;
}

}  // namespace ph
