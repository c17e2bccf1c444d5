#include "pipeline/transfer_rules.h"

#include <cwctype>

namespace ph {

std::wstring CacheFolderFor(const std::wstring& appDataFolder) {
  return appDataFolder + L"\\Northquarry\\Pixelharbour\\";
}

std::vector<std::wstring> FolderChain(const std::wstring& folder) {
  std::vector<std::wstring> chain;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == L'\\' || folder[i] == L'/') chain.push_back(folder.substr(0, i));
  }
  chain.push_back(folder);
  return chain;
}

int DownloadPercent(std::uint64_t received, std::uint32_t remoteSize) {
  constexpr int kHalf = 50;
  if (remoteSize == 0) return 0;
  // Compared before converting: a quotient past INT_MAX would be undefined behaviour.
  const double percent = static_cast<double>(received) / static_cast<double>(remoteSize) * kHalf;
  return percent >= kHalf ? kHalf : static_cast<int>(percent);
}

bool ExceedsAnnouncedSize(std::uint64_t received, std::uint32_t block, std::uint32_t remoteSize) {
  return remoteSize > 0 && received + block > remoteSize;
}

bool IsTransferComplete(bool transferOk, std::uint32_t remoteSize, std::uint64_t received) {
  return transferOk && (remoteSize == 0 || received == remoteSize);
}

bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize) {
  return remoteSize > 0 && fileSize == remoteSize;
}

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

std::wstring Comparable(const std::wstring& path) {
  std::wstring plain = WithoutLongPathPrefix(path);
  while (plain.size() > 1 && (plain.back() == L'\\' || plain.back() == L'/')) plain.pop_back();
  for (wchar_t& c : plain) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
  return plain;
}

}  // namespace

std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  if (StartsWith(path, kLongUncPrefix)) {
    return L"\\\\" + path.substr(std::char_traits<wchar_t>::length(kLongUncPrefix));
  }
  if (StartsWith(path, kLongPrefix)) {
    return path.substr(std::char_traits<wchar_t>::length(kLongPrefix));
  }
  return path;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
  return Comparable(a) == Comparable(b);
}

bool IsDirectlyInside(const std::wstring& folder, const std::wstring& entry) {
  const std::wstring outer = Comparable(folder);
  const std::wstring inner = Comparable(entry);
  if (outer.empty() || inner.size() <= outer.size() + 1) return false;
  if (inner.compare(0, outer.size(), outer) != 0 || inner[outer.size()] != L'\\') return false;
  return inner.find(L'\\', outer.size() + 1) == std::wstring::npos;
}

bool IsLaunchFolderName(const std::wstring& name) {
  static const std::wstring kGuidShape = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  const std::wstring prefix = kLaunchFolderPrefix;
  if (name.size() != prefix.size() + kGuidShape.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = 0; i < kGuidShape.size(); ++i) {
    const wchar_t c = name[prefix.size() + i];
    if (kGuidShape[i] == L'x' ? !std::iswxdigit(c) : c != kGuidShape[i]) return false;
  }
  return true;
}

}  // namespace ph
