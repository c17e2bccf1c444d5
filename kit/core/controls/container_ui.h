// CContainerUI: a control that owns child controls. Non-floating children get the container's
// whole area; floating children are placed by their own `pos` (PlaceFloating).
#pragma once

#include <memory>
#include <vector>

#include "kit/core/controls/control_ui.h"

namespace kit {

class CContainerUI : public CControlUI {
 public:
  const char* GetClass() const override;

  // Appends a child and returns it; the container owns it from now on.
  virtual CControlUI* Add(std::unique_ptr<CControlUI> child);
  CControlUI* GetItemAt(int index) const;  // nullptr when out of range
  int GetCount() const { return static_cast<int>(m_items.size()); }
  int GetItemIndex(const CControlUI* child) const;  // -1 when not a child

  void SetManager(WindowModel* manager, CContainerUI* parent) override;
  CControlUI* FindControl(std::wstring_view name) override;
  CControlUI* FindControlAt(Point pt, const Rect& clip) override;
  void SetPos(const Rect& rc) override;
  void CollectPaint(const Rect& clip, PaintList& out) const override;

 protected:
  // Places the floating children in the container's rectangle.
  void PlaceFloatingChildren(const Rect& rc);

  std::vector<std::unique_ptr<CControlUI>> m_items;
};

}  // namespace kit
