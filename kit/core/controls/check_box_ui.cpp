/*
 * Supplies only the class name; the rest is inherited from COptionUI.
 */
#include "kit/core/controls/check_box_ui.h"

namespace kit {

const char* CCheckBoxUI::GetClass() const { return "CCheckBoxUI"; }

}  // namespace kit
