#include "kit/win32/high_contrast_scheme.h"

#include <windows.h>

namespace kit {
namespace {

bool (*g_flagForTests)() = nullptr;

bool SystemFlag() {
  HIGHCONTRASTW scheme{};
  scheme.cbSize = sizeof(scheme);
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(scheme), &scheme, 0) &&
         (scheme.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

uint32_t Colour(int index) {
  const COLORREF c = ::GetSysColor(index);
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

std::optional<SystemColours> ReadHighContrastScheme() {
  if (!(g_flagForTests != nullptr ? g_flagForTests() : SystemFlag())) return std::nullopt;
  SystemColours colours;
  colours.window = Colour(COLOR_WINDOW);
  colours.windowText = Colour(COLOR_WINDOWTEXT);
  colours.highlight = Colour(COLOR_HIGHLIGHT);
  colours.highlightText = Colour(COLOR_HIGHLIGHTTEXT);
  colours.buttonFace = Colour(COLOR_BTNFACE);
  colours.buttonText = Colour(COLOR_BTNTEXT);
  colours.hotLight = Colour(COLOR_HOTLIGHT);
  colours.grayText = Colour(COLOR_GRAYTEXT);
  return colours;
}

void SetHighContrastFlagForTests(bool (*flag)()) { g_flagForTests = flag; }

}  // namespace kit
