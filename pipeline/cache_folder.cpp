#include "pipeline/cache_folder.h"

#include "pipeline/download_rules.h"
#include "pipeline/final_path_rules.h"

namespace ph {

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
