// UTF-8 <-> wide conversion for a wchar_t of either width (UTF-16 on Windows, UTF-32 elsewhere),
// and the ASCII-only case rules that the layout format and the archive lookup use.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// Invalid or truncated UTF-8 sequences become U+FFFD, as Windows' converter does.
std::wstring Utf8ToWide(std::string_view utf8);
// Unpaired surrogates (UTF-16) and values beyond U+10FFFF (UTF-32) become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// Folds only a-z/A-Z; every other byte compares exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

}  // namespace kit
