// Binds the install folder's rules to the registry, the shell and the file system.
#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include "common/trace.h"
#include "location/folder_security.h"
#include "location/install_location.h"
#include "location/install_path_resolution.h"

namespace ph {
namespace {

class Win32LocationPlatform final : public LocationPlatform {
 public:
  std::wstring RegistryInstallDir() override { return ReadRegistryInstallDir(); }

  bool IsSafeForElevatedInstall(const std::wstring& folder) override {
    return IsFolderSafeForElevatedInstall(folder);
  }

  bool IsRelativePath(const std::wstring& path) override { return PathIsRelativeW(path.c_str()) != FALSE; }

  FolderCreation CreateFolder(const std::wstring& path) override {
    FolderCreation creation;
    creation.created = CreateDirectoryRecursive(path);
    // Read straight after the failure, since another system call could overwrite the thread's last
    // error.
    if (!creation.created) creation.error = static_cast<std::int32_t>(GetLastError());
    return creation;
  }

  std::optional<std::wstring> ProgramFilesFolder() override {
    wchar_t folder[MAX_PATH] = {};
    // FALSE means the folder is not created when missing. The call requires a buffer of MAX_PATH
    // characters; on failure the prefill falls back to kDefaultInstallDir.
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE)) return std::nullopt;
    folder[MAX_PATH - 1] = L'\0';
    return std::wstring(folder);
  }

  void Trace(const std::wstring& line) override { TraceText(line.c_str()); }
};

}  // namespace

std::wstring PrefillInstallPath() {
  Win32LocationPlatform platform;
  // The argument selects the overload holding the rules, so this is no recursion.
  return PrefillInstallPath(platform);
}

std::wstring ResolveInstallPath(const std::wstring& editText) {
  Win32LocationPlatform platform;
  return ResolveInstallPath(editText, platform);
}

}  // namespace ph
