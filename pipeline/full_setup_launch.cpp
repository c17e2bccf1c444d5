#include "pipeline/full_setup_launch.h"

#include <windows.h>
#include <shellapi.h>

#include <array>

#include "common/trace.h"
#include "pipeline/admin_only_folder.h"
#include "pipeline/download_rules.h"
#include "pipeline/setup_signature.h"
#include "pipeline/win_handles.h"

namespace ph {

namespace {

constexpr DWORD kCopyBlockBytes = 64 * 1024;

bool CopyFromHandle(HANDLE source, HANDLE target) {
  if (SetFilePointer(source, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  std::array<char, kCopyBlockBytes> block;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source, block.data(), kCopyBlockBytes, &read, nullptr)) return false;
    if (read == 0) return true;
    DWORD written = 0;
    if (!WriteFile(target, block.data(), read, &written, nullptr) || written != read) {
      return false;
    }
  }
}

// The cached file, checked and copied through one handle that shuts writers out, so the copy
// is exactly the file that passed. Empty when it fails the check or cannot be copied.
std::wstring MakeVerifiedCopy(const std::wstring& cachedPath) {
  const FileHandle cached(OpenForVerification(cachedPath));
  if (!cached) {
    TraceText(L"StartFullSetup: Cannot open the downloaded file.\n");
    return std::wstring();
  }
  if (!IsTrustedSetup(cached.get(), cachedPath)) {
    TraceText(L"StartFullSetup: Signature check failed.\n");
    return std::wstring();
  }
  const std::wstring folder = CreateAdminOnlyFolder();
  if (folder.empty()) {
    TraceText(L"StartFullSetup: Cannot create the launch folder.\n");
    return std::wstring();
  }
  const std::wstring copyPath = folder + FileNameFromAddress(cachedPath);
  FileHandle copy(CreateFileW(copyPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy || !CopyFromHandle(cached.get(), copy.get())) {
    copy.reset();
    DeleteFileW(copyPath.c_str());
    RemoveDirectoryW(folder.c_str());
    TraceText(L"StartFullSetup: Cannot copy the downloaded file.\n");
    return std::wstring();
  }
  return copyPath;
}

}  // namespace

void StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters) {
  const std::wstring copyPath = MakeVerifiedCopy(verifiedPath);
  if (copyPath.empty()) return;
  // Checked once more through the copy's own handle, held with writers shut out until the
  // program has been started from it.
  const FileHandle copy(OpenForVerification(copyPath));
  if (!copy || !IsTrustedSetup(copy.get(), copyPath)) {
    TraceText(L"StartFullSetup: Signature check of the copy failed.\n");
    return;
  }
  ShellExecuteW(nullptr, L"open", copyPath.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace ph
