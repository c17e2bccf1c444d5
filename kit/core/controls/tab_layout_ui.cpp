/*
 * Keeps the selected index and the visibility of the pages in step. Add settles the first
 * selection, SelectItem moves it, and SetPos places the pages whatever the selection is.
 */
#include "kit/core/controls/tab_layout_ui.h"

#include "kit/core/notify.h"
#include "kit/core/window_model.h"

namespace kit {

const char* CTabLayoutUI::GetClass() const { return "CTabLayoutUI"; }

CControlUI* CTabLayoutUI::Add(std::unique_ptr<CControlUI> child) {
  CControlUI* raw = CContainerUI::Add(std::move(child));
  if (raw == nullptr) return nullptr;
  // While no page is selected, a child added hidden leaves the index at -1: a hidden child
  // followed by a visible one selects index 1.
  if (m_curSel == -1 && raw->IsOwnVisible()) {
    m_curSel = GetCount() - 1;
  } else {
    raw->SetVisible(false);
  }
  return raw;
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (index == m_curSel) return true;
  const int old = m_curSel;
  // The index and visibility change before the notification, so a handler calling GetCurSel gets
  // the new page.
  m_curSel = index;
  for (int i = 0; i < GetCount(); ++i) m_items[static_cast<size_t>(i)]->SetVisible(i == index);
  NeedUpdate();
  if (WindowModel* manager = GetManager()) {
    manager->PageShown(GetItemAt(index));
    manager->SendNotify(this, kNotifyTabSelect, static_cast<uintptr_t>(m_curSel), old);
  }
  return true;
}

void CTabLayoutUI::SetPos(const Rect& rc) {
  CControlUI::SetPos(rc);
  // Every page gets the page area, shown or not, so that a page's controls know their places
  // before it is selected.
  const int scale = Scale();
  for (auto& item : m_items) {
    if (item->IsFloat()) continue;
    item->SetPos(PlaceTabPage(item->GetFixedWidth(), item->GetFixedHeight(), rc, scale));
  }
  PlaceFloatingChildren(rc);
}

}  // namespace kit
