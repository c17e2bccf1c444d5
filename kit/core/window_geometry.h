// Window placement rules of the kit as plain functions on screen rectangles.
#pragma once

#include <array>

#include "kit/core/geometry.h"

namespace kit {

// The top-left corner that centres a window of `size` over `reference`, moved as little as
// needed to lie inside `workArea` (its left and top edges win when the window is larger).
Point CenterInside(Size size, const Rect& reference, const Rect& workArea);

// Where a window of `size` with its top-left corner at `corner` goes so that it stays inside
// `workArea`: when its bottom (right) edge would cross the work area's, it moves up (left) just
// enough; when it is taller (wider) than the work area, its top (left) edge is the work area's.
// A window that fits is never moved down or right.
Point KeepInsideWorkArea(Point corner, Size size, const Rect& workArea);

// A size rescaled from one scale to another: size x newScale / oldScale, truncated.
Size RescaleSize(Size size, int oldScale, int newScale);

// The drop shadow's rectangle: the window's grown by `shadowSize` on every side.
Rect ShadowRect(const Rect& window, int shadowSize);

// One cell of a nine-grid: where it goes and which part of the image it takes.
struct NineGridCell {
  Rect dest;
  Rect source;
};
// The eight outer cells of a nine-grid that draws an image of `imageSize` over `dest` with the
// insets `corner` (l,t,r,b, in image pixels, drawn at the same size); the middle cell is left
// out. Insets larger than the image or the destination are reduced to fit. Cells that come out
// empty have empty rectangles.
std::array<NineGridCell, 8> NineGridFrame(Size imageSize, const Rect& dest, const Rect& corner);

}  // namespace kit
