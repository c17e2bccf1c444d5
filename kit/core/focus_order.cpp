/*
 * Works out which controls the keyboard can reach and in what order, and where a focus mark may be
 * drawn. These answers rest on the clip left by a control's ancestors.
 */
#include "kit/core/focus_order.h"

#include <algorithm>

#include "kit/core/controls/container_ui.h"
#include "kit/core/values.h"

namespace kit {
namespace {

// What the ancestors of `control` leave visible: the intersection of their rectangles.
Rect AncestorClip(const CControlUI& control, bool* hidden) {
  // Starts from the widest int rectangle, so a control without a parent is not clipped. `hidden`
  // is only ever set here; the caller initialises it with the control's own state.
  Rect clip{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
  for (const CControlUI* c = control.GetParent(); c != nullptr; c = c->GetParent()) {
    if (!c->IsOwnVisible()) *hidden = true;
    clip = Intersect(clip, c->GetPos());
  }
  return clip;
}

// A parent comes before its children, and children follow in item order. A hidden control ends the
// descent, but a disabled one does not.
void Collect(CControlUI* control, std::vector<CControlUI*>& out) {
  if (!control->IsOwnVisible()) return;
  if (control->IsFocusable() && control->IsEnabled() && IsShown(*control)) out.push_back(control);
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) Collect(container->GetItemAt(i), out);
  }
}

}  // namespace

Rect ShownRect(const CControlUI& control) {
  bool hidden = !control.IsOwnVisible();
  const Rect clip = AncestorClip(control, &hidden);
  if (hidden) return Rect{};
  return Intersect(control.GetPos(), clip);
}

bool IsShown(const CControlUI& control) { return !ShownRect(control).IsEmpty(); }

std::vector<CControlUI*> FocusOrder(CControlUI* root) {
  std::vector<CControlUI*> order;
  if (root != nullptr) Collect(root, order);
  return order;
}

CControlUI* NextInFocusOrder(const std::vector<CControlUI*>& order, const CControlUI* current,
                             bool backwards) {
  if (order.empty()) return nullptr;
  const auto at = std::find(order.begin(), order.end(), current);
  // A null or unlisted control starts at the first entry, or at the last when going backwards.
  if (at == order.end()) return backwards ? order.back() : order.front();
  const size_t i = static_cast<size_t>(at - order.begin());
  const size_t n = order.size();
  // Adding n before subtracting 1 avoids unsigned wrap-around: with three entries, backwards from
  // 0 gives (0 + 3 - 1) % 3 = 2.
  return order[backwards ? (i + n - 1) % n : (i + 1) % n];
}

Rect FocusCueRect(const CControlUI& control, int scale) {
  // A control with its own focus border colour already shows focus, so it gets no cue.
  if (control.GetFocusBorderColor() != 0) return Rect{};
  bool hidden = !control.IsOwnVisible();
  const Rect clip = AncestorClip(control, &hidden);
  if (hidden) return Rect{};
  const int grow = ScaleValue(2, scale);
  const Rect& rc = control.GetPos();
  const Rect grown{SaturatingAdd(rc.left, -grow), SaturatingAdd(rc.top, -grow),
                   SaturatingAdd(rc.right, grow), SaturatingAdd(rc.bottom, grow)};
  // The cue reaches outside the control, so it is cut by the ancestors' clip and not by the
  // control's rectangle.
  return Intersect(grown, clip);
}

}  // namespace kit
