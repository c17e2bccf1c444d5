// Control classes by element name: "C" + name + "UI", compared without ASCII case.
#pragma once

#include <memory>
#include <string_view>

#include "kit/core/controls/control_ui.h"

namespace kit {

// nullptr when no class has that name.
std::unique_ptr<CControlUI> CreateControl(std::string_view elementName);

}  // namespace kit
