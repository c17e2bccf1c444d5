#include "pipeline/admin_only_folder.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include <array>

#include "pipeline/win_handles.h"

namespace ph {

namespace {

// Only a name that is already taken uses up an attempt; other failures end the creation at once.
constexpr int kNameAttempts = 4;

std::wstring WithSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring SystemTempFolder() {
  std::array<wchar_t, MAX_PATH> windows = {};
  const UINT length = GetSystemWindowsDirectoryW(windows.data(), MAX_PATH);
  // Zero is a failure and a length of MAX_PATH or more is the size that would be needed, so both
  // fall through to the process's temporary folder, as does a Temp that is missing or no folder.
  if (length > 0 && length < MAX_PATH) {
    const std::wstring temp = WithSeparator(windows.data()) + L"Temp";
    const DWORD attributes = GetFileAttributesW(temp.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return WithSeparator(temp);
    }
  }
  std::array<wchar_t, MAX_PATH + 1> temp = {};
  const DWORD tempLength = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  // The callers take an empty base as the sign to do nothing.
  if (tempLength == 0 || tempLength >= temp.size()) return std::wstring();
  return WithSeparator(temp.data());
}

std::wstring RandomName() {
  GUID guid = {};
  if (FAILED(CoCreateGuid(&guid))) return std::wstring();
  std::array<wchar_t, 40> text = {};
  if (StringFromGUID2(guid, text.data(), static_cast<int>(text.size())) == 0) {
    return std::wstring();
  }
  return std::wstring(L"Pixelharbour-") + text.data();
}

}  // namespace

LocalMemory AdminOnlyFolderDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

std::wstring CreateAdminOnlyFolder() {
  const std::wstring base = SystemTempFolder();
  if (base.empty()) return std::wstring();

  // Must outlive the loop: the attributes only borrow its pointer.
  const LocalMemory descriptor = AdminOnlyFolderDescriptor();
  if (!descriptor) return std::wstring();
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.get();

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring name = RandomName();
    if (name.empty()) return std::wstring();
    const std::wstring folder = base + name;
    // Fails when the name exists: a folder someone prepared is never taken over.
    if (CreateDirectoryW(folder.c_str(), &attributes)) return folder + L"\\";
    // Read directly after the failed call, before another call can replace the error.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  return std::wstring();
}

}  // namespace ph
