// The transfer's answers and resuming, free of Windows: how far the bar moves, whether a transfer
// or an earlier file counts as complete, which answers are taken, how a broken transfer goes on
// where it stopped and how often the wizard hears of the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipeline/trust_rules.h"

namespace ph {

// 0..50 for the first half of the bar: received / remote * 50, truncated; 0 when the server
// announced no size. Never above 50, whatever the counts.
int DownloadPercent(std::uint64_t received, std::uint32_t remoteSize);

// Whether a block of `block` bytes after `received` would take the body past the announced size
// (never, when none was announced). Such a body ends the transfer before the block is written.
bool ExceedsAnnouncedSize(std::uint64_t received, std::uint32_t block, std::uint32_t remoteSize);

// A transfer that delivered the announced size (or any size when none was announced).
bool IsTransferComplete(std::uint32_t remoteSize, std::uint64_t received);

// An earlier file is reused only when its 64-bit size equals the announced size exactly.
bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize);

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

}  // namespace ph
