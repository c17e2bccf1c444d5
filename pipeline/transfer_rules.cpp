#include "pipeline/transfer_rules.h"

#include <charconv>
#include <cwctype>
#include <limits>

namespace ph {

namespace {

constexpr std::uint32_t kFirstPauseMs = 1000;

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::wstring CacheFolderFor(const std::wstring& appDataFolder) {
  return appDataFolder + L"\\Northquarry\\Pixelharbour\\";
}

std::vector<std::wstring> FolderChain(const std::wstring& folder) {
  std::vector<std::wstring> chain;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == L'\\' || folder[i] == L'/') chain.push_back(folder.substr(0, i));
  }
  chain.push_back(folder);
  return chain;
}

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

bool IsTransferComplete(bool transferOk, std::uint32_t remoteSize, std::uint64_t received) {
  return transferOk && (remoteSize == 0 || received == remoteSize);
}

bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize) {
  return remoteSize > 0 && fileSize == remoteSize;
}

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

std::wstring Comparable(const std::wstring& path) {
  std::wstring plain = WithoutLongPathPrefix(path);
  while (plain.size() > 1 && (plain.back() == L'\\' || plain.back() == L'/')) plain.pop_back();
  for (wchar_t& c : plain) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towupper(c));
  return plain;
}

}  // namespace

std::wstring WithoutLongPathPrefix(const std::wstring& path) {
  if (StartsWith(path, kLongUncPrefix)) {
    return L"\\\\" + path.substr(std::char_traits<wchar_t>::length(kLongUncPrefix));
  }
  if (StartsWith(path, kLongPrefix)) {
    return path.substr(std::char_traits<wchar_t>::length(kLongPrefix));
  }
  return path;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
  return Comparable(a) == Comparable(b);
}

bool IsDirectlyInside(const std::wstring& folder, const std::wstring& entry) {
  const std::wstring outer = Comparable(folder);
  const std::wstring inner = Comparable(entry);
  if (outer.empty() || inner.size() <= outer.size() + 1) return false;
  if (inner.compare(0, outer.size(), outer) != 0 || inner[outer.size()] != L'\\') return false;
  return inner.find(L'\\', outer.size() + 1) == std::wstring::npos;
}

bool IsLaunchFolderName(const std::wstring& name) {
  static const std::wstring kGuidShape = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  const std::wstring prefix = kLaunchFolderPrefix;
  if (name.size() != prefix.size() + kGuidShape.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = 0; i < kGuidShape.size(); ++i) {
    const wchar_t c = name[prefix.size() + i];
    if (kGuidShape[i] == L'x' ? !std::iswxdigit(c) : c != kGuidShape[i]) return false;
  }
  return true;
}

std::uint32_t RetryPauseMs(int attempt) {
  if (attempt < 2 || attempt > kTransferAttempts) return 0;
  return kFirstPauseMs << (attempt - 2);
}

AnswerClass ClassifyAnswer(unsigned status, bool rangeAsked) {
  if (status == 200) return AnswerClass::kWhole;
  if (status == 206) return rangeAsked ? AnswerClass::kPartial : AnswerClass::kFinal;
  if (status == 408 || status == 429 || (status >= 500 && status <= 599)) {
    return AnswerClass::kTransient;
  }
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
  std::wstring headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n";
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

std::uint32_t KiB(std::uint64_t bytes) {
  const std::uint64_t kib = bytes / 1024;
  return kib > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(kib);
}

}  // namespace ph
