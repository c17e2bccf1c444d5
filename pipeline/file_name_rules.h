// The name under which the transfer stores the full setup, free of Windows: taken from the
// download address, and taken only when it names one plain file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ph {

// The text after the last "/" or "\" of the address, verbatim (query and fragment included);
// "default_file.exe" when the address has neither.
std::wstring FileNameFromAddress(const std::wstring& address);

// The longest file name taken from an address: the cache folder and the launch folder must
// still fit in a path below the usual limits.
inline constexpr std::size_t kMaxFileNameLength = 200;

// The launch copy is started from <temporary folder>Pixelharbour-{GUID}\<name>: CreateProcess
// and ShellExecute take an executable's path of at most MAX_PATH - 1 (259) characters.
inline constexpr std::size_t kMaxLaunchPathLength = 259;

// "Pixelharbour-{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\": what the launch folder adds to the
// temporary folder it is made in.
inline constexpr std::size_t kLaunchFolderAddedLength = 13 + 38 + 1;

// The longest file name whose launch path, in a temporary folder of that length (with its
// trailing "\"), stays within kMaxLaunchPathLength; never more than kMaxFileNameLength, 0 when
// no name fits.
std::size_t MaxFileNameLength(std::size_t temporaryFolderLength);

// A name that names one ordinary file inside a folder and nothing else: not empty, at most
// `maxLength` characters, no control character and none of <>:"/\|?* (":" would name
// an NTFS stream), no trailing dot or blank (Windows drops them, so the name would be another
// file's), and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with superscript digits),
// with or without an extension.
bool IsPlainFileName(std::wstring_view name, std::size_t maxLength = kMaxFileNameLength);

}  // namespace ph
