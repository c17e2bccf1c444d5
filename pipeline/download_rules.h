// The download worker's decisions, free of Windows: where the file goes, which folders to
// create, how far the bar moves, and whether a transfer or an earlier file counts as complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ph {

// The text after the last "/" or "\" of the address, verbatim (query and fragment included);
// "default_file.exe" when the address has neither.
std::wstring FileNameFromAddress(const std::wstring& address);

// "<appData>\Northquarry\Pixelharbour\", always with the trailing separator.
std::wstring CacheFolderFor(const std::wstring& appDataFolder);

// The texts that CreateDirectoryW is called on, in order: the text before every "\" or "/",
// then the whole folder string. Existing folders and drive roots among them simply fail.
std::vector<std::wstring> FolderChain(const std::wstring& folder);

// 0..50 for the first half of the bar: received / remote * 50, truncated; 0 when the server
// announced no size. Never above 50, whatever the counts.
int DownloadPercent(std::uint64_t received, std::uint32_t remoteSize);

// Whether a block of `block` bytes after `received` would take the body past the announced size
// (never, when none was announced). Such a body ends the transfer before the block is written.
bool ExceedsAnnouncedSize(std::uint64_t received, std::uint32_t block, std::uint32_t remoteSize);

// A transfer without a failed write that delivered the announced size (or any size when none
// was announced).
bool IsTransferComplete(bool transferOk, std::uint32_t remoteSize, std::uint64_t received);

// An earlier file is reused only when its 64-bit size equals the announced size exactly.
bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize);

}  // namespace ph
