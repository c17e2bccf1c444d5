// The install folder: the earlier installation's folder in the registry, the prefill of the
// path edit, the resolution run by the install button, folder creation with missing parents.
// Everything runs on the UI thread and shows nothing; the debug trace is the only record.
#pragma once

#include <string>

namespace ph {

// HKCU\Software\Northquarry\Pixelharbour, value InstallDir (REG_SZ or REG_EXPAND_SZ, used as
// stored); empty when missing, unreadable, empty or of another type.
std::wstring ReadRegistryInstallDir();

// The text the path edit starts with: the registry folder as stored, else the platform's
// Program Files folder followed by "\Pixelharbour".
std::wstring PrefillInstallPath();

// The folder to install into, from the edit's text: relative text discarded, the product folder
// appended when missing, the folder created, with fall-backs to the registry folder and the
// default folder. Never empty.
std::wstring ResolveInstallPath(const std::wstring& editText);

// True when the folder exists afterwards; after false, GetLastError() holds the error of the
// step that failed.
bool CreateDirectoryRecursive(const std::wstring& path);

}  // namespace ph
