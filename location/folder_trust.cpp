#include "location/folder_trust.h"

#include <algorithm>
#include <cstddef>

namespace ph {
namespace {

constexpr const wchar_t* kMachineTrustees[] = {
    L"S-1-5-32-544",  // BUILTIN\Administrators
    L"S-1-5-18",      // NT AUTHORITY\SYSTEM
    L"S-1-5-80-956008885-3418522649-1831038044-1850970229-4021055749",  // TrustedInstaller
};

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

// Length of "C:\" at `at`, or 0.
std::size_t DriveRootLength(const std::wstring& path, std::size_t at) {
  if (path.size() >= at + 3 && IsLetter(path[at]) && path[at + 1] == L':' && path[at + 2] == L'\\') {
    return at + 3;
  }
  return 0;
}

// Length of "server\share\" at `at` (the share's backslash included, added when the path ends
// at the share), or 0 when either name is missing.
std::size_t ShareRootLength(const std::wstring& path, std::size_t at) {
  const std::size_t serverEnd = path.find(L'\\', at);
  if (serverEnd == std::wstring::npos || serverEnd == at) return 0;
  // "\\.\" and "\\?\" name devices, not servers.
  if (serverEnd == at + 1 && (path[at] == L'.' || path[at] == L'?')) return 0;
  const std::size_t shareStart = serverEnd + 1;
  const std::size_t shareEnd = path.find(L'\\', shareStart);
  const std::size_t end = shareEnd == std::wstring::npos ? path.size() : shareEnd;
  if (end == shareStart) return 0;
  return end + 1;
}

std::size_t RootLength(const std::wstring& path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return ShareRootLength(path, 8);
  if (StartsWith(path, L"\\\\?\\")) return DriveRootLength(path, 4);
  if (StartsWith(path, L"\\\\")) return ShareRootLength(path, 2);
  return DriveRootLength(path, 0);
}

}  // namespace

bool IsMachineTrustee(const std::wstring& sid) {
  return std::any_of(std::begin(kMachineTrustees), std::end(kMachineTrustees),
                     [&sid](const wchar_t* trustee) { return sid == trustee; });
}

namespace {

// The owner may always change the permissions, so it must be a trustee as well.
bool GrantsOnlyTrustees(const FolderSecurity& security, std::uint32_t rights) {
  if (!security.hasDacl || !IsMachineTrustee(security.owner)) return false;
  for (const AccessEntry& entry : security.entries) {
    if (entry.inheritOnly || entry.kind == AccessEntryKind::kDeny) continue;
    if (entry.kind == AccessEntryKind::kUnknown) return false;
    if ((entry.mask & rights) != 0 && !IsMachineTrustee(entry.sid)) return false;
  }
  return true;
}

}  // namespace

bool IsSafeForElevatedInstall(const FolderSecurity& security) {
  return GrantsOnlyTrustees(security, kFolderChangingRights);
}

bool IsSafeAboveInstall(const FolderSecurity& security, bool isRoot) {
  constexpr std::uint32_t kDelete = 0x00010000u;
  return GrantsOnlyTrustees(security, isRoot ? kFolderReplacingRights & ~kDelete
                                             : kFolderReplacingRights);
}

std::vector<std::wstring> FolderAndParents(const std::wstring& fullPath) {
  std::wstring path = fullPath;
  std::size_t root = RootLength(path);
  if (root == 0) return {};
  if (root > path.size()) path += L'\\';  // "\\server\share" names its root
  // A doubled backslash cannot be judged as written.
  if (path.find(L"\\\\", root - 1) != std::wstring::npos) return {};
  if (path.size() > root && path.back() == L'\\') path.pop_back();

  std::vector<std::wstring> folders;
  while (path.size() > root) {
    folders.push_back(path);
    const std::size_t cut = path.rfind(L'\\');
    path.erase(cut + 1 > root ? cut : root);
  }
  folders.push_back(path);
  return folders;
}

std::optional<std::size_t> FolderToJudge(const std::vector<PathEntry>& entries) {
  std::size_t nearest = 0;
  while (nearest < entries.size() && entries[nearest] == PathEntry::kMissing) ++nearest;
  if (nearest == entries.size() || entries[nearest] != PathEntry::kFolder) return std::nullopt;
  for (std::size_t above = nearest + 1; above < entries.size(); ++above) {
    if (entries[above] != PathEntry::kFolder) return std::nullopt;
  }
  return nearest;
}

}  // namespace ph
