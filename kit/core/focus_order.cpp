/*
 * Walks the control tree to decide what the keyboard can reach and how the focused control is
 * marked. AncestorClip is the shared base: it yields both the visible area and the hidden state,
 * which the shown test, the cue and its repaint area use. Collect builds the Tab order from that
 * test, and NextInFocusOrder steps through the result. The cue's colour is chosen by contrast with
 * the fill found beneath it.
 */
#include "kit/core/focus_order.h"

#include <algorithm>
#include <cmath>

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/container_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/values.h"

namespace kit {
namespace {

// What the ancestors of `control` leave visible: the intersection of their rectangles.
Rect AncestorClip(const CControlUI& control, bool* hidden) {
  // Starting from the whole int range makes the first Intersect return the parent's rectangle, and
  // leaves a control without a parent unclipped. The flag is only ever raised here, so callers
  // seed it with the control's own state.
  Rect clip{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647};
  for (const CControlUI* c = control.GetParent(); c != nullptr; c = c->GetParent()) {
    if (!c->IsOwnVisible()) *hidden = true;
    clip = Intersect(clip, c->GetPos());
  }
  return clip;
}

void Collect(CControlUI* control, std::vector<CControlUI*>& out) {
  // A hidden control ends the descent for its whole subtree. One that is merely disabled,
  // unfocusable or clipped is left out itself, but its children are still tried.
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
  if (at == order.end()) return backwards ? order.back() : order.front();
  const size_t i = static_cast<size_t>(at - order.begin());
  const size_t n = order.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: from 0 of 3,
  // backwards gives (0 + 3 - 1) % 3 = 2.
  return order[backwards ? (i + n - 1) % n : (i + 1) % n];
}

namespace {

// Undoes the sRGB gamma of the low byte. The mask lets Luminance pass shifted colours without
// cutting off the higher channels.
double Linear(uint32_t channel) {
  const double c = static_cast<double>(channel & 0xFF) / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t argb) {
  return 0.2126 * Linear(argb >> 16) + 0.7152 * Linear(argb >> 8) + 0.0722 * Linear(argb);
}

uint32_t ContrastingColour(uint32_t under, const FocusCueColours& colours) {
  // A tie goes to onLight. Over white, black scores 21 and white 1, so the default colours give a
  // black ring.
  return ContrastRatio(colours.onLight, under) >= ContrastRatio(colours.onDark, under)
             ? colours.onLight
             : colours.onDark;
}

bool HasOwnPlate(const CControlUI& control) {
  // An edit's text is shown by the system's edit box while it has the focus: its cue goes round.
  return AlphaOf(control.GetBkColor()) == 0xFF && dynamic_cast<const CEditUI*>(&control) == nullptr;
}

uint32_t BackgroundUnder(const CControlUI& control) {
  const auto* button = dynamic_cast<const CButtonUI*>(&control);
  if (button != nullptr && AlphaOf(button->GetBackdropColor()) == 0xFF) {
    return button->GetBackdropColor();
  }
  // The search starts at the parent, and fills that are not fully opaque are passed over, since
  // their final colour depends on what is below them.
  for (const CControlUI* c = control.GetParent(); c != nullptr; c = c->GetParent()) {
    if (AlphaOf(c->GetBkColor()) == 0xFF) return c->GetBkColor();
  }
  return 0xFFFFFFFFu;
}

// A negative amount shrinks the rectangle and may turn it inside out, which IsEmpty then reports.
Rect Grown(const Rect& rc, int by) {
  return Rect{SaturatingAdd(rc.left, -by), SaturatingAdd(rc.top, -by), SaturatingAdd(rc.right, by),
              SaturatingAdd(rc.bottom, by)};
}

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps the divisor above zero: black against white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<FocusCue> FocusCueFor(const CControlUI& control, int scale,
                                    const FocusCueColours& colours) {
  bool hidden = !control.IsOwnVisible();
  const Rect clip = AncestorClip(control, &hidden);
  if (hidden) return std::nullopt;
  FocusCue cue;
  cue.width = std::max(2, ScaleValue(2, scale));
  cue.clip = clip;
  const Rect& rc = control.GetPos();
  if (HasOwnPlate(control)) {
    cue.rect = Grown(rc, -ScaleValue(2, scale));
    cue.argb = ContrastingColour(control.GetBkColor(), colours);
    cue.onPlate = true;
  } else {
    // The rectangle is the ring's outer edge, so it grows by gap plus ring width: with 1 and 2
    // pixels, a left edge at 10 moves to 7.
    cue.rect = Grown(rc, ScaleValue(1, scale) + cue.width);
    cue.argb = ContrastingColour(BackgroundUnder(control), colours);
  }
  if (cue.rect.IsEmpty() || Intersect(cue.rect, clip).IsEmpty()) return std::nullopt;
  return cue;
}

Rect FocusCueRect(const CControlUI& control, int scale) {
  bool hidden = !control.IsOwnVisible();
  const Rect clip = AncestorClip(control, &hidden);
  if (hidden) return Rect{};
  // Uses the growth of the outer ring for both kinds of cue, which also covers a ring inside the
  // plate. It has to stay in step with the outer case in FocusCueFor.
  return Intersect(Grown(control.GetPos(), ScaleValue(1, scale) + std::max(2, ScaleValue(2, scale))),
                   clip);
}

}  // namespace kit
