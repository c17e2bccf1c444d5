// Which controls the keyboard reaches and where the focus cue goes. A control counts as shown
// when it and all its ancestors are visible and some part of it lies inside every ancestor's
// rectangle: the controls of a hidden page, and those of a panel that the window's size cuts
// off, are not shown and Tab passes them by.
#pragma once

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

// Where the dotted focus cue of a focused control goes: its rectangle grown by 2 logical pixels
// on each side, kept inside what its ancestors show. Empty for a control whose layout gives it
// a `focusbordercolor`: its own border shows the focus.
Rect FocusCueRect(const CControlUI& control, int scale);

}  // namespace kit
