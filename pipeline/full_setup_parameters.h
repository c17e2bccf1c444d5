// The command line handed to the full setup: the user's choices from the options page.
#pragma once

#include <string>

namespace ph {

struct FullSetupChoices {
  bool desktopShortcut = true;
  bool taskbarShortcut = true;
  bool startMenuShortcut = true;
  bool userExperienceProgram = true;
  std::wstring directory;
};

// "/silent /desktop=… /taskbar=… /startmenu=… /agree=… /directory="…"".
std::wstring BuildFullSetupParameters(const FullSetupChoices& choices);

}  // namespace ph
