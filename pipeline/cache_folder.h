// The per-user cache folder %APPDATA%\Northquarry\Pixelharbour\, as the elevated worker may use
// it. Any program of the user can write there, so no folder below %APPDATA% may be a link: each
// is checked as it is created and then held open, so that it cannot be renamed or replaced for
// as long as the worker runs.
//
// Every file in it is opened and deleted as a checked file. Nothing is followed at the end of
// the path (FILE_FLAG_OPEN_REPARSE_POINT), and an opened handle counts only when it is no reparse
// point and its final path lies directly inside the folder's own final path: that also catches
// the links that Wine shows only through the final path. Deletion goes through such a checked
// handle, never by name after a check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/system_handles.h"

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

class CacheFolder {
 public:
  enum class State { kReady, kRedirected, kUnavailable };

  // Creates the folder chain (every level that FolderChain names, in order); the levels below
  // `appData` are created one at a time, each checked before the next is made inside it.
  static CacheFolder Prepare(const std::wstring& appData);

  State state() const { return m_state; }
  // With the trailing separator.
  const std::wstring& path() const { return m_path; }

  // An existing file, opened with these rights and that sharing.
  CheckedFile Open(const std::wstring& name, DWORD access, DWORD share) const;

  // A new, empty file for the transfer, open for reading and writing with no sharing; whatever
  // was there before is deleted through its own checked handle first.
  CheckedFile Create(const std::wstring& name) const;

 private:
  State m_state = State::kUnavailable;
  std::wstring m_path;
  std::wstring m_finalPath;
  std::vector<FileHandle> m_levels;  // held without FILE_SHARE_DELETE: they stay where they are
};

}  // namespace ph
