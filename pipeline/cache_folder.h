// The per-user cache folder %APPDATA%\Northquarry\Pixelharbour\, as the elevated worker may use
// it. Any program of the user can write there, so no folder below %APPDATA% may be a link: each
// is checked as it is created and then held open, so that it cannot be renamed or replaced for
// as long as the worker runs. Every file in it is reached through checked_file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pipeline/checked_file.h"
#include "pipeline/win_handles.h"

namespace ph {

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
