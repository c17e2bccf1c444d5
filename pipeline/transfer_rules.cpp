#include "pipeline/transfer_rules.h"

#include <charconv>
#include <optional>

#include "common/decimal_text.h"
#include "pipeline/request_rules.h"

namespace ph {

namespace {

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int DownloadPercent(std::uint64_t received, std::uint32_t remoteSize) {
  constexpr int kHalf = 50;
  if (remoteSize == 0) return 0;
  // Compared before converting: a quotient past INT_MAX would be undefined behaviour.
  const double percent = static_cast<double>(received) / static_cast<double>(remoteSize) * kHalf;
  return percent >= kHalf ? kHalf : static_cast<int>(percent);
}

bool ExceedsAnnouncedSize(std::uint64_t received, std::uint32_t block, std::uint32_t remoteSize) {
  return remoteSize > 0 && received + block > remoteSize;
}

bool IsTransferComplete(std::uint32_t remoteSize, std::uint64_t received) {
  return remoteSize == 0 || received == remoteSize;
}

bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize) {
  return remoteSize > 0 && fileSize == remoteSize;
}

AnswerClass ClassifyAnswer(unsigned status, bool rangeAsked) {
  if (status == 200) return AnswerClass::kWhole;
  if (status == 206) return rangeAsked ? AnswerClass::kPartial : AnswerClass::kFinal;
  if (IsRetryStatus(status)) return AnswerClass::kTransient;
  return AnswerClass::kFinal;
}

bool AnnouncesSize(unsigned status) { return status >= 200 && status <= 299; }

std::optional<ContentRange> ParseContentRange(std::string_view text) {
  constexpr std::string_view kUnit = "bytes ";
  if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const std::size_t dash = text.find('-');
  const std::size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return std::nullopt;
  }
  const auto first = ParseNumber(text.substr(0, dash));
  const auto last = ParseNumber(text.substr(dash + 1, slash - dash - 1));
  const auto total = ParseNumber(text.substr(slash + 1));
  if (!first || !last || !total || *last < *first || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

AnswerPlan PlanAnswer(unsigned status, std::uint64_t offset,
                      const std::optional<ContentRange>& range, std::uint64_t total) {
  switch (ClassifyAnswer(status, offset > 0)) {
    case AnswerClass::kWhole:
      return AnswerPlan::kWriteFromStart;
    case AnswerClass::kPartial:
      return range && range->first == offset && range->last + 1 == range->total && total > 0 &&
                     range->total == total
                 ? AnswerPlan::kAppend
                 : AnswerPlan::kRetryFromStart;
    case AnswerClass::kTransient:
      return AnswerPlan::kRetry;
    case AnswerClass::kFinal:
      break;
  }
  return AnswerPlan::kFail;
}

std::wstring ChooseValidator(std::wstring_view etag, std::wstring_view lastModified) {
  // A weak ETag ("W/...") may not stand in If-Range; a strong one is a quoted string.
  if (etag.size() >= 2 && etag.front() == L'"' && etag.back() == L'"') return std::wstring(etag);
  return std::wstring(lastModified);
}

std::wstring ResumeHeaders(std::uint64_t offset, std::wstring_view validator) {
  if (offset == 0) return {};
  std::wstring headers = L"Range: bytes=" + DecimalText(offset) + L"-\r\n";
  if (!validator.empty()) headers += L"If-Range: " + std::wstring(validator) + L"\r\n";
  return headers;
}

std::uint64_t ResumeOffset(const std::optional<PartialDownload>& record, std::wstring_view address,
                           std::uint64_t announced, std::uint64_t bytesOnDisk) {
  if (!record || record->address != address || record->validator.empty() || record->total == 0) {
    return 0;
  }
  if (announced != 0 && announced != record->total) return 0;
  return bytesOnDisk < record->total ? bytesOnDisk : 0;
}

bool CanResume(std::wstring_view validator, std::uint64_t total, std::uint64_t received) {
  return !validator.empty() && total > 0 && received > 0 && received < total;
}

bool BytesPostDue(std::uint64_t nowMs, std::optional<std::uint64_t> lastPostMs) {
  return !lastPostMs || nowMs - *lastPostMs >= kBytesPostIntervalMs;
}

}  // namespace ph
