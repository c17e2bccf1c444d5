#pragma once
// The test window's picture: four areas in logical pixels, scaled like the kit scales layout
// coordinates. The program tests in tests/program/harness know the same table.
#include <cstdint>

namespace testwindow {

constexpr int kLogicalWidth = 400;
constexpr int kLogicalHeight = 300;

struct Area {
  const char* name;        // traced on a click
  const wchar_t* label;    // Chinese name, traced too
  int left, top, right, bottom;  // logical pixels
  std::uint8_t red, green, blue;
};

constexpr Area kAreas[] = {
    {"red", L"红", 0, 0, 200, 150, 220, 40, 40},
    {"green", L"绿", 200, 0, 400, 150, 40, 180, 60},
    {"blue", L"蓝", 0, 150, 200, 300, 40, 80, 220},
    {"quit", L"退出", 200, 150, 400, 300, 240, 200, 40},
};

// Logical to device pixels at a scale in per cent, half away from zero.
constexpr int Scale(int logical, int scale_percent) {
  const int product = logical * scale_percent;
  return product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
}

}  // namespace testwindow
