// The transfer's decisions, free of Windows: where the file goes, which folders to create, how
// far the bar moves, whether a transfer or an earlier file counts as complete, where an opened
// file really is, which launch folders are the program's own, and which redirects are followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ph {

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

// Where an opened file really is, compared with where it should be. The cache folder can be
// written by any program of the user, which could turn a folder or the file into a link; the
// final path of the opened handle (GetFinalPathNameByHandleW) names what was really reached.

// "\\?\C:\a" -> "C:\a", "\\?\UNC\srv\share" -> "\\srv\share"; anything else as it stands.
std::wstring WithoutLongPathPrefix(const std::wstring& path);

// The same path under the file system's rules: no regard to case, a trailing "\" ignored.
bool IsSamePath(const std::wstring& a, const std::wstring& b);

// Whether `entry` names something directly inside `folder` (both final paths, prefixes allowed).
bool IsDirectlyInside(const std::wstring& folder, const std::wstring& entry);

// The names of the folders the full setup is started from: "Pixelharbour-" and a GUID in
// braces. Only folders of exactly that form are ever cleared away by a later run.
inline constexpr wchar_t kLaunchFolderPrefix[] = L"Pixelharbour-";

// "Pixelharbour-" followed by a GUID as StringFromGUID2 writes it ("{8-4-4-4-12}", hex digits).
bool IsLaunchFolderName(const std::wstring& name);

// Redirects are followed by the program itself, never by the HTTP library, so that these rules
// hold on every system.
inline constexpr int kMaxRedirects = 10;

enum class RedirectVerdict {
  kFollow,       // next holds the absolute address to request
  kTooMany,      // kMaxRedirects have been followed already
  kLoop,         // the address was requested before in this chain
  kDowngrade,    // from https to http
  kBadLocation,  // no Location, or one that is not an http(s) address
};

struct RedirectStep {
  RedirectVerdict verdict = RedirectVerdict::kBadLocation;
  std::wstring next;
};

// What to do with a redirect answered for `visited.back()` (every address requested so far in
// this chain, the first one included) whose Location header is `location`.
RedirectStep NextRedirect(const std::vector<std::wstring>& visited, std::wstring_view location);

// The reference resolved against the absolute http(s) address `base` (RFC 3986, section 5.2),
// without fragment; empty when `base` is not one or the result is not an http(s) address.
std::wstring ResolveAddress(std::wstring_view base, std::wstring_view reference);

// Whether the HTTP status is a redirect that carries a Location (301, 302, 303, 307, 308).
bool IsRedirectStatus(unsigned status);

}  // namespace ph
