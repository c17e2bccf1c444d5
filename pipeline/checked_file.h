// Opening and deleting files in a folder that an unelevated program can change. Nothing is
// followed at the end of the path (FILE_FLAG_OPEN_REPARSE_POINT), and an opened handle counts
// only when it is no reparse point and its final path lies directly inside the folder's own
// final path: that also catches the links that Wine shows only through the final path.
// Deletion goes through such a checked handle, never by name after a check.
#pragma once

#include <windows.h>

#include <string>

#include "pipeline/win_handles.h"

namespace ph {

enum class Placement {
  kInside,      // opened, and it is where it should be
  kMissing,     // nothing there
  kRedirected,  // a link, or something that resolves elsewhere: closed untouched
  kUnavailable  // there, but it cannot be opened (in use, a folder, an invalid name)
};

struct CheckedFile {
  FileHandle file;
  Placement placement = Placement::kUnavailable;
};

// The handle's final path without the "\\?\" prefix; empty when it cannot be had.
std::wstring FinalPathOf(HANDLE handle);

// Whether the handle's own attributes mark a reparse point (a junction, a link, a mount point).
bool IsReparsePoint(HANDLE handle);

// Opens a folder itself, never what a link there leads to, with FILE_LIST_DIRECTORY and
// FILE_READ_ATTRIBUTES plus `extraAccess`.
FileHandle OpenFolderNoFollow(const std::wstring& path, DWORD extraAccess, DWORD share);

// Whether the folder opened at `path` is a plain folder whose final path is `expectedFinal`.
// Wine shows a linked folder by its attributes only when asked by name, Windows by the handle's
// too; the final path catches what both miss.
bool IsPlainFolderAt(const std::wstring& path, HANDLE folder, const std::wstring& expectedFinal);

// Opens `folder` + `name` (folder with its trailing "\") and checks it against the folder's
// final path. With CREATE_NEW a file that turns out to lie elsewhere is removed again: it is
// new, made by this call.
CheckedFile OpenDirectlyInside(const std::wstring& folder, const std::wstring& folderFinalPath,
                               const std::wstring& name, DWORD access, DWORD share,
                               DWORD disposition);

// Marks the file for deletion through its handle (needs DELETE access); it goes when the last
// handle closes.
bool DeleteThrough(HANDLE file);

}  // namespace ph
