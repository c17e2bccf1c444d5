// Starting the downloaded, verified full setup with the user's choices.
#pragma once

#include <string>

namespace ph {

// Starts the full setup at `verifiedPath` (the launch copy that the download worker verified
// and still holds shut against writers) with these parameters (BuildFullSetupParameters),
// without further checks. Nothing is reported when it cannot be started.
void StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters);

}  // namespace ph
