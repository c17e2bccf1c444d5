/*
 * Opens files and folders without following a link at the end of the path, then asks the handle
 * itself where it landed. OpenDirectlyInside combines the open, the reparse test and the final
 * path comparison into one result, whose file is set only when the placement is kInside. Deletion
 * works on such a handle, so it hits the object that was checked.
 */
#include "pipeline/checked_file.h"

#include <vector>

#include "pipeline/final_path_rules.h"

namespace ph {

std::wstring FinalPathOf(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
    // On success the length leaves out the null, otherwise it is the size needed. A 300 from the
    // first 260-character buffer therefore means a retry with 301, and the loop covers a path that
    // grows in between.
    if (length < buffer.size()) return WithoutLongPathPrefix(std::wstring(buffer.data(), length));
    buffer.resize(length + 1);
  }
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information = {};
  if (!GetFileInformationByHandle(handle, &information)) return true;  // unknown: not trusted
  return (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

FileHandle OpenFolderNoFollow(const std::wstring& path, DWORD extraAccess, DWORD share) {
  const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | extraAccess;
  // CreateFileW gives a handle to a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  return FileHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsPlainFolderAt(const std::wstring& path, HANDLE folder, const std::wstring& expectedFinal) {
  // Lets callers pass the result of a failed open without testing it first.
  if (folder == nullptr || folder == INVALID_HANDLE_VALUE) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  return !IsReparsePoint(folder) && IsSamePath(FinalPathOf(folder), expectedFinal);
}

CheckedFile OpenDirectlyInside(const std::wstring& folder, const std::wstring& folderFinalPath,
                               const std::wstring& name, DWORD access, DWORD share,
                               DWORD disposition) {
  CheckedFile result;
  if (name.empty()) return result;
  const std::wstring path = folder + name;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder of this name does not open and ends as
  // kUnavailable. So does an existing file under CREATE_NEW.
  result.file.reset(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!result.file) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    result.placement = missing ? Placement::kMissing : Placement::kUnavailable;
    return result;
  }
  const std::wstring finalPath = FinalPathOf(result.file.get());
  if (IsReparsePoint(result.file.get()) || finalPath.empty() ||
      !IsDirectlyInside(folderFinalPath, finalPath)) {
    // Has to come before the reset, since deletion needs the open handle. A file that was merely
    // opened is left as it is.
    if (disposition == CREATE_NEW && (access & DELETE)) DeleteThrough(result.file.get());
    result.file.reset();
    result.placement = Placement::kRedirected;
    return result;
  }
  result.placement = Placement::kInside;
  return result;
}

// Also serves for folders, where it fails unless the folder is empty.
bool DeleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

}  // namespace ph
