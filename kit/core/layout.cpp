#include "kit/core/layout.h"

#include "kit/core/values.h"

namespace kit {

Rect PlaceFloating(const FloatPlacement& placement, const Rect& container, int scale) {
  const int x = ScaleValue(placement.pos.x, scale);
  const int y = ScaleValue(placement.pos.y, scale);
  Rect rc;
  rc.left = x >= 0 ? container.left + x : container.right + x;
  rc.top = y >= 0 ? container.top + y : container.bottom + y;
  rc.right = rc.left + ScaleValue(placement.width, scale);
  rc.bottom = rc.top + ScaleValue(placement.height, scale);
  if (placement.hasAnchors) {
    const int width = container.Width();
    const int height = container.Height();
    rc.left += static_cast<int>(width * placement.anchorLeft);
    rc.right += static_cast<int>(width * placement.anchorRight);
    rc.top += static_cast<int>(height * placement.anchorTop);
    rc.bottom += static_cast<int>(height * placement.anchorBottom);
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
  long long remaining = area.Height() - fixedTotal;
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
      height = share + (flexibleSeen == flexible ? rest : 0);
    }
    const int width = item.fixedWidth > 0 ? ScaleValue(item.fixedWidth, scale) : area.Width();
    placed.push_back(Rect{area.left, top, area.left + width, top + height});
    top += height;
  }
  return placed;
}

Rect PlaceTabPage(int fixedWidth, int fixedHeight, const Rect& area, int scale) {
  Rect rc = area;
  if (fixedWidth > 0) rc.right = rc.left + ScaleValue(fixedWidth, scale);
  if (fixedHeight > 0) rc.bottom = rc.top + ScaleValue(fixedHeight, scale);
  return rc;
}

Rect ProgressFillRect(const Rect& bar, int minValue, int maxValue, int value) {
  if (maxValue <= minValue) maxValue = minValue + 1;
  if (value < minValue) value = minValue;
  if (value > maxValue) value = maxValue;
  const long long filled = (static_cast<long long>(value) - minValue) * bar.Width() /
                           (static_cast<long long>(maxValue) - minValue);
  return Rect{bar.left, bar.top, bar.left + static_cast<int>(filled), bar.bottom};
}

bool InCaptionBand(Point pt, Size client, const Rect& caption) {
  if (pt.x < caption.left || pt.x >= client.cx - caption.right) return false;
  const int bottom = caption.bottom < 0 ? client.cy : caption.bottom;
  return pt.y >= caption.top && pt.y < bottom;
}

}  // namespace kit
