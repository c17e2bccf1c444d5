// The rules of the install folder that need no platform: the fixed names, the completion of a
// typed folder with the product folder, the text the folder picker produces, the text of the
// registry value, and how folder creation climbs to the parent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/build_settings.h"

namespace ph {

// Where an earlier installation left its folder (HKEY_CURRENT_USER, read only).
inline constexpr auto& kInstallDirKey = settings::kVendorKey;
inline constexpr wchar_t kInstallDirValue[] = L"InstallDir";
// The value's buffer: 520 bytes of wide characters.
inline constexpr std::size_t kInstallDirBufferChars = 260;

// A literal on purpose: it does not follow the platform's Program Files folder.
inline constexpr wchar_t kDefaultInstallDir[] = L"C:\\Program Files\\Pixelharbour";
inline constexpr wchar_t kProductFolder[] = L"Pixelharbour";
inline constexpr wchar_t kProductSuffix[] = L"\\Pixelharbour";
// The folder picker opens here when the path edit is empty.
inline constexpr wchar_t kPickerStartFolder[] = L"C:\\Program Files\\";

// Folder creation copies its path into a MAX_PATH buffer: 259 characters and the null.
inline constexpr std::size_t kCreationPathCapacity = 260;

// True when the last 13 characters are "\Pixelharbour", letters compared without case.
bool EndsWithProductFolder(const std::wstring& path);

// The typed folder with "\Pixelharbour" appended unless it already ends in it; the separator
// only when the text does not end in a backslash already.
std::wstring CompleteWithProductFolder(const std::wstring& path);

// The edit text for a folder chosen in the picker: the product folder is always appended, so
// the text passes CompleteWithProductFolder unchanged.
std::wstring PickedFolderInstallPath(const std::wstring& picked);

// The registry buffer's text: up to the first null, never past the buffer, even when the
// stored data carries no terminator.
std::wstring BufferText(const wchar_t* buffer, std::size_t capacity);

// Whether the folder creation's working copy can hold the path.
bool FitsCreationBuffer(const std::wstring& path);

// The folder that must exist before `path` can be created: one trailing backslash dropped,
// then everything before the last backslash. None when no backslash is left.
std::optional<std::wstring> CreationParent(const std::wstring& path);

}  // namespace ph
