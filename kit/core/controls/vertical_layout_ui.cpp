/*
 * Gathers the children that take part, has their rectangles computed in one go, then places the
 * floating ones separately.
 */
#include "kit/core/controls/vertical_layout_ui.h"

namespace kit {

const char* CVerticalLayoutUI::GetClass() const { return "CVerticalLayoutUI"; }

void CVerticalLayoutUI::SetPos(const Rect& rc) {
  CControlUI::SetPos(rc);
  std::vector<CControlUI*> stacked;
  std::vector<StackItem> items;
  for (auto& item : m_items) {
    if (!item->IsOwnVisible() || item->IsFloat()) continue;
    stacked.push_back(item.get());
    items.push_back(StackItem{item->GetFixedWidth(), item->GetFixedHeight()});
  }
  const std::vector<Rect> placed = StackVertically(items, rc, Scale());
  // Both lists were filled in step, so placed[i] belongs to stacked[i]; skipped children take no
  // room.
  for (size_t i = 0; i < stacked.size(); ++i) stacked[i]->SetPos(placed[i]);
  PlaceFloatingChildren(rc);
}

}  // namespace kit
