// CTabLayoutUI: shows one child (page) at a time. The first child added visible becomes the shown
// page and every later child is hidden; SelectItem shows another page and notifies "tabselect".
#pragma once

#include "kit/core/controls/container_ui.h"

namespace kit {

class CTabLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;

  CControlUI* Add(std::unique_ptr<CControlUI> child) override;
  // Shows page `index`, hides the others and sends "tabselect" (wParam new, lParam old index).
  // False for an index out of range; selecting the shown page again changes nothing.
  bool SelectItem(int index);
  int GetCurSel() const { return m_curSel; }

  void SetPos(const Rect& rc) override;

 private:
  int m_curSel = -1;
};

}  // namespace kit
