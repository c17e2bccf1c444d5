// Which controls the keyboard reaches and where the focus cue goes. A control counts as shown
// when it and all its ancestors are visible and some part of it lies inside every ancestor's
// rectangle: the controls of a hidden page, and those of a panel that the window's size cuts
// off, are not shown and Tab passes them by.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/core/geometry.h"

namespace kit {

class CControlUI;

// The part of the control's rectangle that its ancestors leave visible; empty when none does
// or when the control or an ancestor is hidden.
Rect ShownRect(const CControlUI& control);
bool IsShown(const CControlUI& control);

// The focusable, enabled, shown controls under `root`, in layout (document) order: the order
// in which Tab visits them.
std::vector<CControlUI*> FocusOrder(CControlUI* root);

// The control after (or, with `backwards`, before) `current` in `order`, wrapping around; the
// first (or last) one when `current` is not in it; nullptr when `order` is empty.
CControlUI* NextInFocusOrder(const std::vector<CControlUI*>& order, const CControlUI* current,
                             bool backwards);

// The colours the focus cue is drawn in: the one that contrasts more with what lies under the
// cue is taken (the window's accent on light backgrounds, white on dark fills, by default black
// and white).
struct FocusCueColours {
  uint32_t onLight = 0xFF000000u;
  uint32_t onDark = 0xFFFFFFFFu;
};

// The focus cue of a focused control: a solid ring 2 logical pixels wide (scaled, never under
// 2 device pixels). On a control with an opaque fill of its own (a button drawn as a coloured
// plate) the ring lies inside it, 2 logical pixels in from its edge, in the colour that stands
// out from that fill; on any other control it surrounds the control, 1 logical pixel away, in
// the colour that stands out from the button's backdrop colour when it has one, else from the
// nearest opaque fill of its ancestors (white when none).
// `clip` is what the ancestors show; the ring is not drawn outside it.
struct FocusCue {
  Rect rect;  // the ring's outer edge
  int width = 0;
  uint32_t argb = 0;
  Rect clip;
  bool onPlate = false;  // inside the control's own fill
};
std::optional<FocusCue> FocusCueFor(const CControlUI& control, int scale,
                                    const FocusCueColours& colours);

// The area to repaint when a control's cue appears or goes (empty for a hidden control).
Rect FocusCueRect(const CControlUI& control, int scale);

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double ContrastRatio(uint32_t a, uint32_t b);

}  // namespace kit
