#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ph {

// Shows the system's folder picker (Common Item Dialog, folders only) owned by `owner`, opened
// in `startFolder` when that folder exists. The picked folder with "\Pixelharbour" appended, or
// nothing when the user cancels or anything fails.
std::optional<std::wstring> BrowseInstallFolder(HWND owner, const std::wstring& startFolder);

}  // namespace ph
