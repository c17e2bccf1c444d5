#include "pipeline/path_rules.h"

#include <cwctype>
#include <string_view>

#include "common/build_settings.h"

namespace ph {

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

std::wstring CacheFolderFor(const std::wstring& appDataFolder) {
  std::wstring folder = appDataFolder;
  folder += L'\\';
  folder += settings::kVendorFolder;
  folder += L'\\';
  return folder;
}

std::vector<std::wstring> FolderChain(const std::wstring& folder) {
  std::vector<std::wstring> chain;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == L'\\' || folder[i] == L'/') chain.push_back(folder.substr(0, i));
  }
  chain.push_back(folder);
  return chain;
}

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
  constexpr std::wstring_view kGuidShape = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  constexpr std::wstring_view kPrefix = kLaunchFolderPrefix;
  if (name.size() != kPrefix.size() + kGuidShape.size()) return false;
  if (name.compare(0, kPrefix.size(), kPrefix.data()) != 0) return false;
  for (std::size_t i = 0; i < kGuidShape.size(); ++i) {
    const wchar_t c = name[kPrefix.size() + i];
    if (kGuidShape[i] == L'x' ? !std::iswxdigit(c) : c != kGuidShape[i]) return false;
  }
  return true;
}

}  // namespace ph
