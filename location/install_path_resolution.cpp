#include "location/install_path_resolution.h"

#include "location/install_path_rules.h"
#include "location/location_trace.h"

namespace ph {

std::wstring TrustedRegistryInstallDir(LocationPlatform& platform) {
  std::wstring registry = platform.RegistryInstallDir();
  if (registry.empty() || platform.IsSafeForElevatedInstall(registry)) return registry;
  platform.Trace(TraceLine(trace_lead::kRegistryUnsafe, registry));
  return std::wstring();
}

std::wstring PrefillInstallPath(LocationPlatform& platform) {
  std::wstring registry = TrustedRegistryInstallDir(platform);
  if (!registry.empty()) return registry;
  if (std::optional<std::wstring> programFiles = platform.ProgramFilesFolder()) {
    return *programFiles + kProductSuffix;
  }
  // Without the platform's folder the edit still offers a sensible place to install.
  return kDefaultInstallDir;
}

std::wstring ResolveInstallPath(const std::wstring& editText, LocationPlatform& platform) {
  std::wstring userPath = editText;
  platform.Trace(TraceLine(trace_lead::kUserPath, userPath));

  if (!userPath.empty() && platform.IsRelativePath(userPath)) {
    platform.Trace(TraceLine(trace_lead::kNotAbsolute, userPath));
    userPath.clear();
  }

  std::wstring result;
  if (userPath.empty()) {
    // The registry and default folders are taken as they stand: no product folder appended.
    const std::wstring registry = TrustedRegistryInstallDir(platform);
    if (registry.empty()) {
      result = kDefaultInstallDir;
      platform.Trace(TraceLine(trace_lead::kUseDefault, result));
    } else {
      result = registry;
      platform.Trace(TraceLine(trace_lead::kUseRegistry, result));
    }
  } else {
    result = userPath;
    if (!EndsWithProductFolder(userPath)) {
      result = CompleteWithProductFolder(userPath);
      platform.Trace(TraceLine(trace_lead::kCompleted, result));
    }
  }

  platform.Trace(TraceLine(trace_lead::kTryCreate, result));
  const FolderCreation first = platform.CreateFolder(result);
  if (first.created) {
    platform.Trace(TraceLine(trace_lead::kCreated, result));
    return result;
  }
  platform.Trace(TraceLine(trace_lead::kCreateFailed, result, first.error));

  // Asked again even when the failed folder was the registry's: the value is read afresh.
  const std::wstring registry = TrustedRegistryInstallDir(platform);
  if (registry.empty()) {
    result = kDefaultInstallDir;
    platform.Trace(TraceLine(trace_lead::kNoRegistryUseDefault, result));
    platform.CreateFolder(result);  // the default folder is used whether or not it was created
    return result;
  }

  result = registry;
  platform.Trace(TraceLine(trace_lead::kFallBackToRegistry, result));
  const FolderCreation fallback = platform.CreateFolder(result);
  if (fallback.created) return result;
  platform.Trace(TraceLine(trace_lead::kRegistryCreateFailed, registry, fallback.error));
  result = kDefaultInstallDir;
  platform.Trace(TraceLine(trace_lead::kFallBackToDefault, result));
  platform.CreateFolder(result);
  return result;
}

}  // namespace ph
