#include "location/install_path_rules.h"

#include <cwchar>

#include "common/ascii.h"

namespace ph {
namespace {

// sizeof counts the terminating null, so 14 wide characters less one leave 13.
constexpr std::size_t kSuffixLength = sizeof(kProductSuffix) / sizeof(wchar_t) - 1;

}  // namespace

bool EndsWithProductFolder(const std::wstring& path) {
  if (path.size() < kSuffixLength) return false;
  const std::size_t start = path.size() - kSuffixLength;
  // The suffix is plain ASCII, so only ASCII letters fold.
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    if (AsciiLower(path[start + i]) != AsciiLower(kProductSuffix[i])) return false;
  }
  return true;
}

std::wstring CompleteWithProductFolder(const std::wstring& path) {
  if (EndsWithProductFolder(path)) return path;
  std::wstring completed = path;
  if (completed.empty() || completed.back() != L'\\') completed += L'\\';
  completed += kProductFolder;
  return completed;
}

std::wstring PickedFolderInstallPath(const std::wstring& picked) {
  std::wstring text = picked;
  if (!text.empty() && text.back() != L'\\') text += L'\\';
  text += kProductFolder;
  return text;
}

std::wstring BufferText(const wchar_t* buffer, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && buffer[length] != L'\0') ++length;
  return std::wstring(buffer, length);
}

// size() leaves out the null, so the strict comparison keeps room for it: 259 characters fit, 260
// do not.
bool FitsCreationBuffer(const std::wstring& path) { return path.size() < kCreationPathCapacity; }

// "C:\A\B\" gives "C:\A", that gives "C:", and that gives none, which ends a climb.
std::optional<std::wstring> CreationParent(const std::wstring& path) {
  std::wstring copy = path;
  if (!copy.empty() && copy.back() == L'\\') copy.pop_back();
  const std::size_t last = copy.rfind(L'\\');
  if (last == std::wstring::npos) return std::nullopt;
  copy.resize(last);
  return copy;
}

}  // namespace ph
