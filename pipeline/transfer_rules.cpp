#include "pipeline/transfer_rules.h"

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <limits>
#include <optional>

#include "common/decimal_text.h"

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


wchar_t ToLowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// An absolute address split at its generic delimiters (RFC 3986, appendix B).
struct AddressParts {
  std::wstring scheme;  // lower case
  std::optional<std::wstring> authority;
  std::wstring path;
  std::optional<std::wstring> query;
};

AddressParts SplitReference(std::wstring_view text) {
  AddressParts parts;
  text = text.substr(0, std::min(text.find(L'#'), text.size()));
  const std::size_t colon = text.find(L':');
  const std::size_t delimiter = text.find_first_of(L"/?");
  if (colon != std::wstring_view::npos && colon > 0 && colon < delimiter) {
    const std::wstring_view scheme = text.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](wchar_t c) {
      return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
             c == L'+' || c == L'-' || c == L'.';
    });
    if (valid) {
      for (const wchar_t c : scheme) parts.scheme.push_back(ToLowerAscii(c));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.substr(0, 2) == L"//") {
    text.remove_prefix(2);
    const std::size_t end = std::min(text.find_first_of(L"/?"), text.size());
    parts.authority = std::wstring(text.substr(0, end));
    text.remove_prefix(end);
  }
  const std::size_t question = text.find(L'?');
  if (question != std::wstring_view::npos) parts.query = std::wstring(text.substr(question + 1));
  parts.path = std::wstring(text.substr(0, std::min(question, text.size())));
  return parts;
}

// RFC 3986, section 5.2.4.
std::wstring RemoveDotSegments(std::wstring input) {
  std::wstring output;
  while (!input.empty()) {
    if (input.rfind(L"../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind(L"./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind(L"/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == L"/.") {
      input = L"/";
    } else if (input.rfind(L"/../", 0) == 0 || input == L"/..") {
      input = input.size() == 3 ? std::wstring(L"/") : input.substr(3);
      const std::size_t last = output.rfind(L'/');
      output.erase(last == std::wstring::npos ? 0 : last);
    } else if (input == L"." || input == L"..") {
      input.clear();
    } else {
      const std::size_t next = input.find(L'/', input[0] == L'/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::wstring::npos ? input.size() : next);
    }
  }
  return output;
}

bool IsWebScheme(const std::wstring& scheme) { return scheme == L"http" || scheme == L"https"; }

std::wstring JoinAddress(const AddressParts& parts) {
  std::wstring host = parts.authority.value_or(L"");
  // Host names are case-insensitive: lower case makes a loop through another spelling visible.
  const std::size_t at = host.rfind(L'@');
  for (std::size_t i = at == std::wstring::npos ? 0 : at + 1; i < host.size(); ++i) {
    host[i] = ToLowerAscii(host[i]);
  }
  std::wstring address = parts.scheme + L"://" + host + (parts.path.empty() ? L"/" : parts.path);
  if (parts.query) address += L"?" + *parts.query;
  return address;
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

std::uint32_t KiB(std::uint64_t bytes) {
  const std::uint64_t kib = bytes / 1024;
  return kib > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(kib);
}

std::wstring ResolveAddress(std::wstring_view base, std::wstring_view reference) {
  const AddressParts from = SplitReference(base);
  if (!IsWebScheme(from.scheme) || !from.authority || from.authority->empty()) return {};
  const AddressParts ref = SplitReference(reference);
  AddressParts target;
  if (!ref.scheme.empty()) {
    target = ref;
    target.path = RemoveDotSegments(ref.path);
  } else {
    target.scheme = from.scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = RemoveDotSegments(ref.path);
      target.query = ref.query;
    } else {
      target.authority = from.authority;
      if (ref.path.empty()) {
        target.path = from.path;
        target.query = ref.query ? ref.query : from.query;
      } else {
        if (ref.path[0] == L'/') {
          target.path = RemoveDotSegments(ref.path);
        } else {
          const std::size_t slash = from.path.rfind(L'/');
          const std::wstring directory =
              slash == std::wstring::npos ? L"/" : from.path.substr(0, slash + 1);
          target.path = RemoveDotSegments(directory + ref.path);
        }
        target.query = ref.query;
      }
    }
  }
  if (!IsWebScheme(target.scheme) || !target.authority || target.authority->empty()) return {};
  return JoinAddress(target);
}

RedirectStep NextRedirect(const std::vector<std::wstring>& visited, std::wstring_view location) {
  RedirectStep step;
  if (visited.empty() || location.empty()) return step;
  const std::wstring current = ResolveAddress(visited.back(), L"");
  step.next = ResolveAddress(visited.back(), location);
  if (current.empty() || step.next.empty()) {
    step.next.clear();
    return step;
  }
  if (current.rfind(L"https:", 0) == 0 && step.next.rfind(L"http:", 0) == 0) {
    step.verdict = RedirectVerdict::kDowngrade;
  } else if (std::any_of(visited.begin(), visited.end(), [&](const std::wstring& address) {
               return ResolveAddress(address, L"") == step.next;
             })) {
    step.verdict = RedirectVerdict::kLoop;
  } else if (visited.size() > static_cast<std::size_t>(kMaxRedirects)) {
    step.verdict = RedirectVerdict::kTooMany;
  } else {
    step.verdict = RedirectVerdict::kFollow;
    return step;
  }
  step.next.clear();
  return step;
}

bool IsRedirectStatus(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace ph
