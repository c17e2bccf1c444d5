// Starting the downloaded, verified full setup with the user's choices.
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

// Starts the full setup at `verifiedPath` (the cached file, verified by the download worker)
// with these parameters. Nothing is reported when it cannot be started.
void StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters);

}  // namespace ph
