// A folder of one test process, made fresh and removed with all it holds, and the file checks
// that go with it.
#pragma once

#include <windows.h>

#include <string>

namespace ph_test {

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a folder with everything in it.
inline void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

// The user's temporary folder, with its closing backslash.
inline std::wstring TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  return length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : std::wstring();
}

// "<prefix>-<process id>", made afresh (what an earlier run left there goes first) and removed
// with all it holds. The process id keeps tests that run at the same time apart.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& prefix)
      : m_path(prefix + L"-" + std::to_wstring(GetCurrentProcessId())) {
    RemoveTree(m_path);
    CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~ScratchFolder() { RemoveTree(m_path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& Path() const { return m_path; }
  bool Made() const { return IsFolder(m_path); }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

}  // namespace ph_test
