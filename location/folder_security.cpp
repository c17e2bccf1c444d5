#include "location/folder_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "common/system_handles.h"

namespace ph {
namespace {

std::wstring SidText(PSID sid) {
  if (!sid || !IsValidSid(sid)) return std::wstring();
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::wstring();
  const LocalMemory owned(text);
  return std::wstring(text);
}

AccessEntryKind KindOf(BYTE aceType) {
  switch (aceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return AccessEntryKind::kAllow;
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      return AccessEntryKind::kDeny;
    default:
      return AccessEntryKind::kUnknown;  // object and compound entries have no file meaning
  }
}

// The allowed, denied and callback entries share one layout: header, mask, SID.
AccessEntry DescribeEntry(const ACE_HEADER* header) {
  AccessEntry entry;
  entry.kind = KindOf(header->AceType);
  entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
  if (entry.kind != AccessEntryKind::kUnknown) {
    const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    entry.mask = ace->Mask;
    entry.sid = SidText(const_cast<DWORD*>(&ace->SidStart));
  }
  return entry;
}

PathEntry ObservePathEntry(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathEntry::kMissing
                                                                          : PathEntry::kUnreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathEntry::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return PathEntry::kNotAFolder;
  return PathEntry::kFolder;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()),
                                        buffer.data(), nullptr);
  if (length == 0 || length >= buffer.size()) return std::wstring();
  return std::wstring(buffer.data(), length);
}

// The descriptor of an existing folder, read through a handle on the folder itself (not what a
// link there points to), or nothing.
bool ReadFolderSecurity(const std::wstring& folder, FolderSecurity& security) {
  const FileHandle handle(CreateFileW(
      folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return false;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle.get(), &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(descriptor);
  security = DescribeFolderSecurity(descriptor);
  return true;
}

}  // namespace

FolderSecurity DescribeFolderSecurity(PSECURITY_DESCRIPTOR descriptor) {
  FolderSecurity security;
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  if (GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted)) security.owner = SidText(owner);

  BOOL present = FALSE;
  BOOL daclDefaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted) || !present ||
      !dacl) {
    return security;
  }
  security.hasDacl = true;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (!GetAce(dacl, index, &ace)) {
      security.entries.push_back(AccessEntry{});  // unreadable: counts as unknown
      continue;
    }
    security.entries.push_back(DescribeEntry(static_cast<const ACE_HEADER*>(ace)));
  }
  return security;
}

bool IsFolderSafeForElevatedInstall(const std::wstring& folder) {
  const std::vector<std::wstring> chain = FolderAndParents(FullPath(folder));
  std::vector<PathEntry> entries;
  for (const std::wstring& path : chain) entries.push_back(ObservePathEntry(path));
  const std::optional<std::size_t> judged = FolderToJudge(entries);
  if (!judged) return false;
  FolderSecurity security;
  if (!ReadFolderSecurity(chain[*judged], security) || !IsSafeForElevatedInstall(security)) {
    return false;
  }
  // A safe folder in a folder that others may empty of it could be swapped after the check.
  for (std::size_t above = *judged + 1; above < chain.size(); ++above) {
    FolderSecurity holder;
    if (!ReadFolderSecurity(chain[above], holder) ||
        !IsSafeAboveInstall(holder, above + 1 == chain.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace ph
