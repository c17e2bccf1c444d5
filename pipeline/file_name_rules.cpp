#include "pipeline/file_name_rules.h"

#include <algorithm>

#include "pipeline/path_rules.h"

namespace ph {

namespace {

wchar_t ToUpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

// Windows takes a device name for the part before the first dot, blanks before the dot dropped.
bool IsDeviceName(std::wstring_view name) {
  std::wstring_view stem = name.substr(0, std::min(name.find(L'.'), name.size()));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const bool port = EqualsIgnoringCase(stem.substr(0, 3), L"COM") ||
                    EqualsIgnoringCase(stem.substr(0, 3), L"LPT");
  const wchar_t digit = stem[3];
  // Windows counts the superscript digits ¹ ² ³ as digits here.
  return port && ((digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
                  digit == L'\u00B3');
}

bool IsReservedCharacter(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
}

}  // namespace

std::wstring FileNameFromAddress(const std::wstring& address) {
  const std::size_t separator = address.find_last_of(L"/\\");
  if (separator == std::wstring::npos) return L"default_file.exe";
  return address.substr(separator + 1);
}

static_assert(kLaunchFolderAddedLength ==
                  sizeof kLaunchFolderPrefix / sizeof kLaunchFolderPrefix[0] - 1 + 38 + 1,
              "the launch folder's name is the prefix and a GUID in braces");

std::size_t MaxFileNameLength(std::size_t temporaryFolderLength) {
  const std::size_t folder = temporaryFolderLength + kLaunchFolderAddedLength;
  if (folder >= kMaxLaunchPathLength) return 0;
  return std::min(kMaxFileNameLength, kMaxLaunchPathLength - folder);
}

bool IsPlainFileName(std::wstring_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return false;
  if (std::any_of(name.begin(), name.end(), IsReservedCharacter)) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

}  // namespace ph
