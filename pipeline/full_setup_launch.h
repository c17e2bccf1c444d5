// Starting the downloaded, verified full setup with the user's choices.
#pragma once

#include <string>

namespace ph {

// Starts the full setup at `verifiedPath` (the cached file, verified by the download worker)
// with these parameters (BuildFullSetupParameters). Nothing is reported when it cannot be
// started.
void StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters);

}  // namespace ph
