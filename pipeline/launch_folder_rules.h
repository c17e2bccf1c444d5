// The names of the folders the full setup is started from: "Pixelharbour-" and a GUID in
// braces. Only folders of exactly that form are ever cleared away by a later run.
#pragma once

#include <string>

namespace ph {

inline constexpr wchar_t kLaunchFolderPrefix[] = L"Pixelharbour-";

// "Pixelharbour-" followed by a GUID as StringFromGUID2 writes it ("{8-4-4-4-12}", hex digits).
bool IsLaunchFolderName(const std::wstring& name);

}  // namespace ph
