// CCheckBoxUI: the `CheckBox` element; an option without a group.
#pragma once

#include "kit/core/controls/option_ui.h"

namespace kit {

class CCheckBoxUI : public COptionUI {
 public:
  const char* GetClass() const override;
};

}  // namespace kit
