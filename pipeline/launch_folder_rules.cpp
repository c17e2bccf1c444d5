/*
 * Checks a folder name against the prefix and a GUID pattern, after requiring exactly 13 + 38 = 51
 * characters.
 */
#include "pipeline/launch_folder_rules.h"

#include <cwctype>

namespace ph {

bool IsLaunchFolderName(const std::wstring& name) {
  static const std::wstring kGuidShape = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  const std::wstring prefix = kLaunchFolderPrefix;
  if (name.size() != prefix.size() + kGuidShape.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = 0; i < kGuidShape.size(); ++i) {
    const wchar_t c = name[prefix.size() + i];
    // An x in the shape accepts one hex digit of either case; braces and hyphens must match
    // exactly.
    if (kGuidShape[i] == L'x' ? !std::iswxdigit(c) : c != kGuidShape[i]) return false;
  }
  return true;
}

}  // namespace ph
