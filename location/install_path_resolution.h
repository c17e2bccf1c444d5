// How the install folder is chosen, over the few platform services it needs, so that every
// branch and every trace line can be followed without Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ph {

struct FolderCreation {
  bool created = false;
  std::int32_t error = 0;  // the platform's last error after a failure
};

class LocationPlatform {
 public:
  virtual ~LocationPlatform() = default;
  // The earlier installation's folder, empty when there is none; traces its own lines.
  virtual std::wstring RegistryInstallDir() = 0;
  // Whether an elevated install may go into the folder: nobody but the machine's
  // administrators can change it or, before it exists, its nearest existing parent.
  virtual bool IsSafeForElevatedInstall(const std::wstring& folder) = 0;
  virtual bool IsRelativePath(const std::wstring& path) = 0;
  // Creates the folder with its missing parents.
  virtual FolderCreation CreateFolder(const std::wstring& path) = 0;
  // The platform's Program Files folder, none when it cannot be had.
  virtual std::optional<std::wstring> ProgramFilesFolder() = 0;
  // Writes one finished trace line.
  virtual void Trace(const std::wstring& line) = 0;
};

// The registry's folder when it is safe for an elevated install; otherwise (traced) none, as if
// the value were missing: anyone may write HKCU, so the value alone decides nothing.
std::wstring TrustedRegistryInstallDir(LocationPlatform& platform);

// The text the path edit starts with: the registry folder exactly as stored, else the Program
// Files folder followed by "\Pixelharbour", else (no Program Files folder) the default folder.
std::wstring PrefillInstallPath(LocationPlatform& platform);

// The folder to install into from the edit's text; never empty. Relative text is discarded,
// typed text gets the product folder, the registry and default folders are used as they stand.
// A folder that cannot be created falls back to the registry folder, then to the default
// folder, which is returned whether or not it could be created.
std::wstring ResolveInstallPath(const std::wstring& editText, LocationPlatform& platform);

}  // namespace ph
