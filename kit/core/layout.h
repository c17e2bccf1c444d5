// Placement rules of the layout containers, as plain functions on device pixels. Inputs are the
// logical values from the layout; the functions scale them.
#pragma once

#include <vector>

#include "kit/core/geometry.h"

namespace kit {

// A floating control's placement as its attributes left it (logical pixels).
struct FloatPlacement {
  Point pos;        // from `pos`: x = l (r when l < 0), y = t (b when t < 0)
  int width = 0;    // fixed width, 0 = none
  int height = 0;   // fixed height, 0 = none
  bool hasAnchors = false;  // the four-fraction form of `float`
  double anchorLeft = 0, anchorTop = 0, anchorRight = 0, anchorBottom = 0;
};

// Left = P.left + x (P.right + x when x < 0), top likewise; size = the fixed size; then the
// anchors add fractions of P's size (truncated) to each edge.
Rect PlaceFloating(const FloatPlacement& placement, const Rect& container, int scale);

// One non-floating visible child of a vertical layout (logical fixed size, 0 = none).
struct StackItem {
  int fixedWidth = 0;
  int fixedHeight = 0;
};
// From the top in order: a fixed height is kept, the others share what remains equally (the last
// of them takes the rounding rest); a fixed width is kept, else the full width; left edge.
std::vector<Rect> StackVertically(const std::vector<StackItem>& items, const Rect& area, int scale);

// A tab page: the whole area, or its fixed size at the area's top-left corner.
Rect PlaceTabPage(int fixedWidth, int fixedHeight, const Rect& area, int scale);

// The filled part of a progress bar: (value - min) * width / (max - min), truncated, at the left
// edge; max not above min counts as min + 1. The value is clamped to min..max.
Rect ProgressFillRect(const Rect& bar, int minValue, int maxValue, int value);

// The caption band test on the geometry alone (scaled caption l,t,r,b): x at least l from the
// left, more than r from the right, t <= y < b (b < 0: down to the bottom).
bool InCaptionBand(Point pt, Size client, const Rect& scaledCaption);

}  // namespace kit
