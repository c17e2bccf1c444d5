/*
 * Compares paths as text after bringing both to one form: prefix removed, trailing separators cut,
 * slashes turned into backslashes, letters in upper case. The disk is not consulted.
 */
#include "pipeline/final_path_rules.h"

#include <cwctype>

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

std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  // Tested first because the shorter prefix matches these paths too and would leave
  // "UNC\srv\share".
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
  // The separator check keeps C:\ab\x out of C:\a, where position 4 holds B. The search below then
  // refuses C:\a\b\c for its further backslash.
  if (inner.compare(0, outer.size(), outer) != 0 || inner[outer.size()] != L'\\') return false;
  return inner.find(L'\\', outer.size() + 1) == std::wstring::npos;
}

}  // namespace ph
