// The names that screen readers speak for the controls whose layouts give them no text: icons,
// bare check boxes beside separate labels, the edit and the progress bar.
#pragma once

#include "kit/core/accessibility.h"

namespace ph {

// For the wizard window ("installDlg.xml").
kit::AccessibleOptions WizardAccessibility();
// For both prompt dialogs: dialogs, described by their texts.
kit::AccessibleOptions PromptDialogAccessibility();

}  // namespace ph
