/*
 * Works out device-pixel rectangles for the children of layout containers, how much of a progress
 * bar is filled, and whether a point lies in the caption band. The placing functions scale a
 * logical size first and then add it to an edge through Sum, so a huge layout value stops at the
 * int limits instead of wrapping round. Nothing is kept between calls; each result depends on the
 * arguments alone.
 */
#include "kit/core/layout.h"

#include "kit/core/values.h"

namespace kit {
namespace {

int Sum(long long a, long long b) { return SaturatingAdd(a, b); }

}  // namespace

Rect PlaceFloating(const FloatPlacement& placement, const Rect& container, int scale) {
  const int x = ScaleValue(placement.pos.x, scale);
  const int y = ScaleValue(placement.pos.y, scale);
  Rect rc;
  // The sign chooses the edge to measure from: in a container spanning 0 to 500 at scale 100, x =
  // -120 puts the left edge at 380.
  rc.left = Sum(x >= 0 ? container.left : container.right, x);
  rc.top = Sum(y >= 0 ? container.top : container.bottom, y);
  rc.right = Sum(rc.left, ScaleValue(placement.width, scale));
  rc.bottom = Sum(rc.top, ScaleValue(placement.height, scale));
  if (placement.hasAnchors) {
    const double width = static_cast<double>(container.Width());
    const double height = static_cast<double>(container.Height());
    auto part = [](double size, double fraction) {
      const double v = size * fraction;
      // Out-of-range fractions are clamped; NaN adds nothing.
      if (v != v) return 0LL;
      if (v < -2e9) return -2000000000LL;
      if (!(v < 2e9)) return 2000000000LL;
      return static_cast<long long>(v);
    };
    // The right edge was derived from the left one before any anchor was added, so each anchor
    // moves its own edge only.
    rc.left = Sum(rc.left, part(width, placement.anchorLeft));
    rc.right = Sum(rc.right, part(width, placement.anchorRight));
    rc.top = Sum(rc.top, part(height, placement.anchorTop));
    rc.bottom = Sum(rc.bottom, part(height, placement.anchorBottom));
  }
  return rc;
}

std::vector<Rect> StackVertically(const std::vector<StackItem>& items, const Rect& area, int scale) {
  long long fixedTotal = 0;
  int flexible = 0;
  for (const StackItem& item : items) {
    if (item.fixedHeight > 0) {
      fixedTotal += ScaleValue(item.fixedHeight, scale);
    } else {
      ++flexible;
    }
  }
  long long remaining = static_cast<long long>(area.Height()) - fixedTotal;
  // Fixed heights may exceed the area; flexible items then get height 0 and the fixed ones run on
  // past the bottom.
  if (remaining < 0) remaining = 0;
  const int share = flexible > 0 ? static_cast<int>(remaining / flexible) : 0;
  const int rest = flexible > 0 ? static_cast<int>(remaining % flexible) : 0;

  std::vector<Rect> placed;
  placed.reserve(items.size());
  int top = area.top;
  int flexibleSeen = 0;
  for (const StackItem& item : items) {
    int height;
    if (item.fixedHeight > 0) {
      height = ScaleValue(item.fixedHeight, scale);
    } else {
      ++flexibleSeen;
      // Three flexible items in 100 spare pixels get 33, 33 and 34, leaving no gap.
      height = share + (flexibleSeen == flexible ? rest : 0);
    }
    const int width = item.fixedWidth > 0 ? ScaleValue(item.fixedWidth, scale) : area.Width();
    const int bottom = Sum(top, height);
    placed.push_back(Rect{area.left, top, Sum(area.left, width), bottom});
    top = bottom;
  }
  return placed;
}

Rect PlaceTabPage(int fixedWidth, int fixedHeight, const Rect& area, int scale) {
  Rect rc = area;
  if (fixedWidth > 0) rc.right = Sum(rc.left, ScaleValue(fixedWidth, scale));
  if (fixedHeight > 0) rc.bottom = Sum(rc.top, ScaleValue(fixedHeight, scale));
  return rc;
}

Rect ProgressFillRect(const Rect& bar, int minValue, int maxValue, int value) {
  if (maxValue <= minValue) maxValue = minValue + 1;
  if (value < minValue) value = minValue;
  if (value > maxValue) value = maxValue;
  // Multiplied in 64 bits before dividing: value 50 in 0..200 on a bar 300 wide fills 75.
  const long long filled = (static_cast<long long>(value) - minValue) * bar.Width() /
                           (static_cast<long long>(maxValue) - minValue);
  return Rect{bar.left, bar.top, Sum(bar.left, filled), bar.bottom};
}

bool InCaptionBand(Point pt, Size client, const Rect& caption) {
  // caption.right is a distance from the right side: with a client 400 wide and 40 here, x = 359
  // passes and 360 fails.
  if (pt.x < caption.left || pt.x >= client.cx - caption.right) return false;
  const int bottom = caption.bottom < 0 ? client.cy : caption.bottom;
  return pt.y >= caption.top && pt.y < bottom;
}

}  // namespace kit
