/*
 * Owns child controls and passes manager changes, name lookup, hit tests, layout and painting down
 * to them. The order of m_items matters: lookup and painting run from first to last, hit tests
 * from last to first. For painting and hit tests each level hands its children the clip narrowed
 * to its own rectangle.
 */
#include "kit/core/controls/container_ui.h"

#include "kit/core/window_model.h"

namespace kit {

const char* CContainerUI::GetClass() const { return "CContainerUI"; }

CControlUI* CContainerUI::Add(std::unique_ptr<CControlUI> child) {
  if (!child) return nullptr;
  CControlUI* raw = child.get();
  // Passes the manager to the child's whole subtree if it is a container. The raw pointer stays
  // valid after the move below, which transfers ownership without moving the control.
  raw->SetManager(GetManager(), this);
  m_items.push_back(std::move(child));
  NeedUpdate();
  return raw;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

int CContainerUI::GetItemIndex(const CControlUI* child) const {
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].get() == child) return static_cast<int>(i);
  }
  return -1;
}

void CContainerUI::SetManager(WindowModel* manager, CContainerUI* parent) {
  CControlUI::SetManager(manager, parent);
  // Recurses, so a subtree assembled before it was attached gets the manager at every level.
  for (auto& item : m_items) item->SetManager(manager, this);
}

CControlUI* CContainerUI::FindControl(std::wstring_view name) {
  // The container itself comes first, then each child's subtree in turn; of several controls with
  // the same name, the first in this order is returned.
  if (CControlUI* self = CControlUI::FindControl(name)) return self;
  for (auto& item : m_items) {
    if (CControlUI* found = item->FindControl(name)) return found;
  }
  return nullptr;
}

CControlUI* CContainerUI::FindControlAt(Point pt, const Rect& clip) {
  if (!IsOwnVisible()) return nullptr;
  const Rect inner = Intersect(GetPos(), clip);
  // A point outside the visible part ends the search, so a child reaching beyond the container is
  // not hit there.
  if (!inner.Contains(pt)) return nullptr;
  // Later children are painted over earlier ones, so they are hit first.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if (CControlUI* found = (*it)->FindControlAt(pt, inner)) return found;
  }
  return this;
}

void CContainerUI::SetPos(const Rect& rc) {
  CControlUI::SetPos(rc);
  for (auto& item : m_items) {
    // Hidden children are skipped and keep their old rectangle until a layout runs while they are
    // visible.
    if (!item->IsOwnVisible() || item->IsFloat()) continue;
    item->SetPos(rc);
  }
  PlaceFloatingChildren(rc);
}

void CContainerUI::PlaceFloatingChildren(const Rect& rc) {
  const int scale = Scale();
  for (auto& item : m_items) {
    if (!item->IsOwnVisible() || !item->IsFloat()) continue;
    item->SetPos(PlaceFloating(item->GetFloatPlacement(), rc, scale));
  }
}

void CContainerUI::CollectPaint(const Rect& clip, PaintList& out) const {
  const Rect inner = Intersect(clip, GetPos());
  if (inner.IsEmpty()) return;
  // Collected before the children, so that they are painted over it, and with the clip as received
  // rather than the narrowed one.
  CollectOwnPaint(clip, out);
  for (const auto& item : m_items) {
    // Visibility is tested here by the parent; CollectPaint does not test the container's own.
    if (item->IsOwnVisible()) item->CollectPaint(inner, out);
  }
}

}  // namespace kit
