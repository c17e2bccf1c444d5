// The transfer's decisions, free of Windows: where the file goes, which folders to create, how
// far the bar moves, whether a transfer or an earlier file counts as complete, where an opened
// file really is, and which launch folders are the program's own; which redirects are followed,
// which answers are taken, how a broken transfer goes on where it stopped, how often it is tried
// and how often the wizard hears of the bytes.
#pragma once

#include <cstdint>
#include <optional>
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

// Answers, resuming and retries.
// Tries of one transfer in all: the first and up to three more after transient faults.
inline constexpr int kTransferAttempts = 4;

// The pause before try `attempt` (2, 3, 4): about 1, 2 and 4 seconds; 0 for the first.
std::uint32_t RetryPauseMs(int attempt);

// What the answer to the transfer's GET means. 200 is the whole file; 206 a part, and only
// when a range was asked; 408, 429 and 5xx are faults that may pass; anything else is final.
enum class AnswerClass { kWhole, kPartial, kTransient, kFinal };
AnswerClass ClassifyAnswer(unsigned status, bool rangeAsked);

// A size query announces a size only with a 2xx answer: the length of an error page is not
// the file's.
bool AnnouncesSize(unsigned status);

// "bytes FIRST-LAST/TOTAL" of a 206 answer.
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};
std::optional<ContentRange> ParseContentRange(std::string_view text);

// What to do with an answer, given the offset asked from (0: no range asked), its
// Content-Range and the total expected (0: none known).
enum class AnswerPlan {
  kWriteFromStart,  // the whole file: what is on disk is dropped
  kAppend,          // the part that goes on at the offset
  kRetryFromStart,  // a part that does not fit: the next try asks for the whole file
  kRetry,           // a fault that may pass: the next try goes on at the offset
  kFail,            // a final answer
};
AnswerPlan PlanAnswer(unsigned status, std::uint64_t offset,
                      const std::optional<ContentRange>& range, std::uint64_t total);

// The validator that If-Range carries: the ETag when it is a strong one, else the
// Last-Modified date; empty when the answer has neither, and then nothing is resumed.
std::wstring ChooseValidator(std::wstring_view etag, std::wstring_view lastModified);

// The request headers that go on at `offset` from the answer with `validator`; empty at 0.
std::wstring ResumeHeaders(std::uint64_t offset, std::wstring_view validator);

// What a later run needs to go on with a download left unfinished. Kept where only
// administrators can write; the bytes themselves stay in the cache folder.
struct PartialDownload {
  std::wstring address;
  std::wstring validator;
  std::uint64_t total = 0;
};

// Where a transfer starts: at the bytes already in the cache when the record speaks for them
// (the same address, a validator, the total announced now when one is, fewer bytes than the
// total), else at 0.
std::uint64_t ResumeOffset(const std::optional<PartialDownload>& record, std::wstring_view address,
                           std::uint64_t announced, std::uint64_t bytesOnDisk);

// Whether a transfer that ended after `received` bytes can be gone on with: a validator and a
// known total, and something left to fetch.
bool CanResume(std::wstring_view validator, std::uint64_t total, std::uint64_t received);

// The wizard hears of the bytes at most four times a second, and of the last byte always.
inline constexpr std::uint64_t kBytesPostIntervalMs = 250;
bool BytesPostDue(std::uint64_t nowMs, std::optional<std::uint64_t> lastPostMs);

// Bytes as the KiB that WM_DOWNLOAD_BYTES carries, held to 32 bits.
std::uint32_t KiB(std::uint64_t bytes);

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
