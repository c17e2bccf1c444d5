// Where an opened file really is, compared with where it should be. The cache folder can be
// written by any program of the user, which could turn a folder or the file into a link; the
// final path of the opened handle (GetFinalPathNameByHandleW) names what was really reached.
#pragma once

#include <string>

namespace ph {

// "\\?\C:\a" -> "C:\a", "\\?\UNC\srv\share" -> "\\srv\share"; anything else as it stands.
std::wstring WithoutLongPathPrefix(const std::wstring& path);

// The same path under the file system's rules: no regard to case, a trailing "\" ignored.
bool IsSamePath(const std::wstring& a, const std::wstring& b);

// Whether `entry` names something directly inside `folder` (both final paths, prefixes allowed).
bool IsDirectlyInside(const std::wstring& folder, const std::wstring& entry);

}  // namespace ph
