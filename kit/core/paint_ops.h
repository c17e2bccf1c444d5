// What a window's controls ask to be drawn, in painting order, in device pixels. The core
// decides every colour, state, rectangle and clip; the Win32 half only carries the operations
// out with GDI.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "kit/core/geometry.h"
#include "kit/core/values.h"

namespace kit {

class CControlUI;

// A solid fill of `rect` with 0xAARRGGBB; alpha 0 is never emitted, below 255 blends.
struct FillOp {
  Rect rect;
  uint32_t argb = 0;
  Size round;  // the control's scaled borderround (0,0: square)
};

// An image stretched over `rect`. The candidates are member names (and their descriptions) in
// order of preference: draw the first that resolves at the window's scale (ResolveImageName)
// and decodes; draw nothing when none does.
struct ImageOp {
  Rect rect;
  std::vector<ImageSpec> candidates;
  Size round;
};

// One line of text, vertically centred in `rect` (the control's rectangle less its padding).
struct TextOp {
  std::wstring text;
  Rect rect;
  int fontId = -1;    // resolve with WindowModel::ResolveFont
  uint32_t rgb = 0;   // 0x00RRGGBB, already resolved (the window default when the control's is 0)
  HAlign align = HAlign::Left;
  bool endEllipsis = false;
  bool singleLine = true;
  bool verticalCenter = true;
};

// A border along the inside of `rect`, following the rounded outline when `round` is set.
// `width` is used when all sides are equal; otherwise `sides` gives each side's width.
struct BorderOp {
  Rect rect;
  int width = 0;
  bool perSide = false;
  Rect sides;
  uint32_t argb = 0;
  Size round;
};

struct PaintOp {
  std::variant<FillOp, ImageOp, TextOp, BorderOp> op;
  // Intersection of the paint clip and all ancestors' rectangles: nothing outside is drawn.
  Rect clip;
  // The control's borderround clip: when `roundClip` is not 0,0, everything of this op is also
  // clipped to `controlRect` with corners rounded by ellipses roundClip.cx x roundClip.cy.
  Rect controlRect;
  Size roundClip;
  const CControlUI* control = nullptr;
};

using PaintList = std::vector<PaintOp>;

}  // namespace kit
