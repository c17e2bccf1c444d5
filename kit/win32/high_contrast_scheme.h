// The system's high-contrast scheme as the kit draws it: on when SPI_GETHIGHCONTRAST reports
// HCF_HIGHCONTRASTON, with the colours of the system's COLOR_* entries; read when a window is
// bound and again on WM_SETTINGCHANGE and WM_SYSCOLORCHANGE.
#pragma once

#include <optional>

#include "kit/core/high_contrast.h"

namespace kit {

// The scheme's colours while it is on; nothing while it is off.
std::optional<SystemColours> ReadHighContrastScheme();

// For the kit's own tests under Wine, whose SystemParametersInfo keeps no high-contrast state
// (SPI_SETHIGHCONTRAST fails, SPI_GETHIGHCONTRAST is always off): a stand-in for the "on" flag;
// nullptr gives the system's back. The program never sets it.
void SetHighContrastFlagForTests(bool (*flag)());

}  // namespace kit
