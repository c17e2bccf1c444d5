// The names that screen readers speak for the controls whose layouts give them no text and no
// label beside them: icons, the agreement box, the custom-install box and the progress bar.
#pragma once

#include "kit/core/accessibility.h"
#include "kit/core/focus_order.h"
#include "kit/core/high_contrast.h"
#include "kit/core/window_model.h"

namespace ph {

// For the wizard window ("installDlg.xml").
kit::AccessibleOptions WizardAccessibility();
// For both prompt dialogs: dialogs, described by their texts.
kit::AccessibleOptions PromptDialogAccessibility();

// The buttons Enter and Escape press when the focus is on no button. The wizard: the shown
// page's main button (重试 once a failure shows), and the shown page's close icon (which asks
// first while something runs). The warning: its confirm button and its close icon. The hints:
// the button that keeps the installation going, for both keys.
kit::KeyButtons WizardKeyButtons();
kit::KeyButtons WarningKeyButtons();
kit::KeyButtons HintKeyButtons();

// The focus cue in the skin's blue on its white, and white on its blue buttons.
kit::FocusCueColours SkinFocusCueColours();

// In a high-contrast scheme the installing page's banner stays; the logo and the bell go.
kit::HighContrastOptions SkinHighContrast();

}  // namespace ph
