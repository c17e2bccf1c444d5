// CVerticalLayoutUI: stacks its visible non-floating children from the top (StackVertically).
#pragma once

#include "kit/core/controls/container_ui.h"

namespace kit {

class CVerticalLayoutUI : public CContainerUI {
 public:
  const char* GetClass() const override;
  void SetPos(const Rect& rc) override;
};

}  // namespace kit
