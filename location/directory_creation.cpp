#include <windows.h>

#include "location/install_location.h"
#include "location/install_path_rules.h"

namespace ph {

// Climbed by hand, not by SHCreateDirectoryExW: an existing file counts as created here, and a
// path longer than the climb's buffer is refused before anything is made.
bool CreateDirectoryRecursive(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;

  // The climb works on a MAX_PATH copy; a longer path is refused rather than cut, because a cut
  // path would create a different folder.
  if (!FitsCreationBuffer(path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (const std::optional<std::wstring> parent = CreationParent(path)) {
    if (!CreateDirectoryRecursive(*parent)) return false;
  }
  // The path as given, a trailing backslash included. Something that already exists counts as
  // created, a file as well: only the first test tells folders from files.
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace ph
