// The paths of the transfer's folders, free of Windows: where the cache folder is and which
// folders to create for it, where an opened file really is, and which launch folders are the
// program's own.
#pragma once

#include <string>
#include <vector>

namespace ph {

// "<appData>\Northquarry\Pixelharbour\", always with the trailing separator.
std::wstring CacheFolderFor(const std::wstring& appDataFolder);

// The texts that CreateDirectoryW is called on, in order: the text before every "\" or "/",
// then the whole folder string. Existing folders and drive roots among them simply fail.
std::vector<std::wstring> FolderChain(const std::wstring& folder);

// Where an opened file really is, compared with where it should be. The cache folder can be
// written by any program of the user, which could turn a folder or the file into a link; the
// final path of the opened handle (GetFinalPathNameByHandleW) names what was really reached.

// "\\?\C:\a" -> "C:\a", "\\?\UNC\srv\share" -> "\\srv\share"; anything else as it stands.
std::wstring WithoutLongPathPrefix(const std::wstring& path);

// The same path under the file system's rules: no regard to case, a trailing "\" ignored.
bool IsSamePath(const std::wstring& a, const std::wstring& b);

// Whether `entry` names something directly inside `folder` (both final paths, prefixes allowed).
bool IsDirectlyInside(const std::wstring& folder, const std::wstring& entry);

// The names of the folders the full setup is started from: "Pixelharbour-" and a GUID in
// braces. Only folders of exactly that form are ever cleared away by a later run.
inline constexpr wchar_t kLaunchFolderPrefix[] = L"Pixelharbour-";

// "Pixelharbour-" followed by a GUID as StringFromGUID2 writes it ("{8-4-4-4-12}", hex digits).
bool IsLaunchFolderName(const std::wstring& name);

}  // namespace ph
