#include "kit/core/window_geometry.h"

#include <algorithm>

namespace kit {

Point CenterInside(Size size, const Rect& reference, const Rect& workArea) {
  int x = reference.left + (reference.Width() - size.cx) / 2;
  int y = reference.top + (reference.Height() - size.cy) / 2;
  // Right is corrected before left: a width of 1200 centred over a work area 0..1000 goes from
  // -100 to -200 and ends at 0, flush left.
  if (x + size.cx > workArea.right) x = workArea.right - size.cx;
  if (x < workArea.left) x = workArea.left;
  if (y + size.cy > workArea.bottom) y = workArea.bottom - size.cy;
  if (y < workArea.top) y = workArea.top;
  return Point{x, y};
}

Point KeepInsideWorkArea(Point corner, Size size, const Rect& workArea) {
  auto fit = [](int start, int length, int low, int high) {
    if (static_cast<long long>(start) + length <= high) return start;
    const long long moved = static_cast<long long>(high) - length;
    return moved < low ? low : static_cast<int>(moved);
  };
  return Point{fit(corner.x, size.cx, workArea.left, workArea.right),
               fit(corner.y, size.cy, workArea.top, workArea.bottom)};
}

Size RescaleSize(Size size, int oldScale, int newScale) {
  if (oldScale <= 0) return size;
  // The product is formed in 64 bits so that it cannot overflow int before the division.
  return Size{static_cast<int>(static_cast<long long>(size.cx) * newScale / oldScale),
              static_cast<int>(static_cast<long long>(size.cy) * newScale / oldScale)};
}

Rect ShadowRect(const Rect& window, int shadowSize) {
  return Rect{window.left - shadowSize, window.top - shadowSize, window.right + shadowSize,
              window.bottom + shadowSize};
}

std::array<NineGridCell, 8> NineGridFrame(Size imageSize, const Rect& dest, const Rect& corner) {
  // Insets may not cross each other, neither in the image nor in the destination.
  auto fit = [](int a, int b, int room) {
    a = std::max(a, 0);
    b = std::max(b, 0);
    // With room 40, insets 10 and 50 become 10 and 30, while 30 and 30 become 20 and 20.
    if (a + b > room) {
      a = std::min(a, room / 2);
      b = room - a;
    }
    return std::pair<int, int>{a, b};
  };
  const int room = std::min(imageSize.cx, dest.Width());
  const int roomY = std::min(imageSize.cy, dest.Height());
  const auto [l, r] = fit(corner.left, corner.right, room);
  const auto [t, b] = fit(corner.top, corner.bottom, roomY);
  const int iw = imageSize.cx, ih = imageSize.cy;
  const int dx[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const int dy[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  const int sx[4] = {0, l, iw - r, iw};
  const int sy[4] = {0, t, ih - b, ih};
  std::array<NineGridCell, 8> cells{};
  size_t n = 0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Skipping the middle makes cells 3 and 4 the left and right edges.
      if (row == 1 && col == 1) continue;
      NineGridCell cell{Rect{dx[col], dy[row], dx[col + 1], dy[row + 1]},
                        Rect{sx[col], sy[row], sx[col + 1], sy[row + 1]}};
      if (cell.dest.IsEmpty() || cell.source.IsEmpty()) cell = NineGridCell{};
      cells[n++] = cell;
    }
  }
  return cells;
}

}  // namespace kit
