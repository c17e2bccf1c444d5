#include "pipeline/cache_folder.h"

#include "pipeline/path_rules.h"

namespace ph {

std::wstring FinalPathOf(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(),
                                                   static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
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
  return FileHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsPlainFolderAt(const std::wstring& path, HANDLE folder, const std::wstring& expectedFinal) {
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
    if (disposition == CREATE_NEW && (access & DELETE)) DeleteThrough(result.file.get());
    result.file.reset();
    result.placement = Placement::kRedirected;
    return result;
  }
  result.placement = Placement::kInside;
  return result;
}

bool DeleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

namespace {

// Held without FILE_SHARE_DELETE, so that nobody can rename or replace the folder meanwhile.
FileHandle OpenFolder(const std::wstring& path) {
  return OpenFolderNoFollow(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

}  // namespace

CacheFolder CacheFolder::Prepare(const std::wstring& appData) {
  CacheFolder cache;
  cache.m_path = CacheFolderFor(appData);
  const std::vector<std::wstring> chain = FolderChain(cache.m_path);

  // %APPDATA% itself may be redirected by the system (roaming profiles, folder redirection):
  // what it resolves to is the root of every check below it.
  std::size_t level = 0;
  for (; level < chain.size() && chain[level].size() <= appData.size(); ++level) {
    CreateDirectoryW(chain[level].c_str(), nullptr);
  }
  FileHandle root = OpenFolder(appData);
  if (!root) return cache;
  std::wstring expectedFinal = FinalPathOf(root.get());
  if (expectedFinal.empty()) return cache;
  cache.m_levels.push_back(std::move(root));

  std::wstring checked = appData;
  for (; level < chain.size(); ++level) {
    CreateDirectoryW(chain[level].c_str(), nullptr);
    if (IsSamePath(chain[level], checked)) continue;  // the trailing-separator form
    expectedFinal += chain[level].substr(checked.size());
    FileHandle folder = OpenFolder(chain[level]);
    if (!folder) {
      // A dangling link opens as nothing at all: that too must not be created through.
      const DWORD attributes = GetFileAttributesW(chain[level].c_str());
      cache.m_state = attributes != INVALID_FILE_ATTRIBUTES &&
                              (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                          ? State::kRedirected
                          : State::kUnavailable;
      return cache;
    }
    if (!IsPlainFolderAt(chain[level], folder.get(), expectedFinal)) {
      cache.m_state = State::kRedirected;
      return cache;
    }
    cache.m_levels.push_back(std::move(folder));
    checked = chain[level];
  }
  cache.m_finalPath = expectedFinal;
  cache.m_state = State::kReady;
  return cache;
}

CheckedFile CacheFolder::Open(const std::wstring& name, DWORD access, DWORD share) const {
  if (m_state != State::kReady) return CheckedFile();
  return OpenDirectlyInside(m_path, m_finalPath, name, access, share, OPEN_EXISTING);
}

CheckedFile CacheFolder::Create(const std::wstring& name) const {
  if (m_state != State::kReady) return CheckedFile();
  const DWORD anyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  CheckedFile earlier = Open(name, DELETE, anyone);
  if (earlier.placement == Placement::kRedirected) return earlier;
  if (earlier.placement == Placement::kInside) DeleteThrough(earlier.file.get());
  earlier.file.reset();
  return OpenDirectlyInside(m_path, m_finalPath, name, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                            CREATE_NEW);
}

}  // namespace ph
