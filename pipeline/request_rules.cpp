#include "pipeline/request_rules.h"

#include <algorithm>

namespace ph {

namespace {

constexpr std::uint32_t kFirstPauseMs = 1000;

wchar_t ToLowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// An address split at its generic delimiters (RFC 3986, appendix B): views into its text.
struct AddressParts {
  std::wstring scheme;  // lower case
  bool hasAuthority = false;
  std::wstring_view authority;
  std::wstring path;
  bool hasQuery = false;
  std::wstring_view query;
};

// The first `count` characters (all when there are fewer).
std::wstring_view Head(std::wstring_view text, std::size_t count) {
  return std::wstring_view(text.data(), std::min(count, text.size()));
}

bool IsSchemeCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         c == L'+' || c == L'-' || c == L'.';
}

AddressParts SplitReference(std::wstring_view text) {
  AddressParts parts;
  text = Head(text, text.find(L'#'));
  const std::size_t colon = text.find(L':');
  if (colon != std::wstring_view::npos && colon > 0 && colon < text.find_first_of(L"/?") &&
      std::all_of(text.begin(), text.begin() + colon, IsSchemeCharacter)) {
    for (std::size_t i = 0; i < colon; ++i) parts.scheme.push_back(ToLowerAscii(text[i]));
    text.remove_prefix(colon + 1);
  }
  if (Head(text, 2) == L"//") {
    text.remove_prefix(2);
    const std::size_t end = std::min(text.find_first_of(L"/?"), text.size());
    parts.hasAuthority = true;
    parts.authority = Head(text, end);
    text.remove_prefix(end);
  }
  const std::size_t question = text.find(L'?');
  if (question != std::wstring_view::npos) {
    parts.hasQuery = true;
    parts.query = std::wstring_view(text.data() + question + 1, text.size() - question - 1);
  }
  const std::wstring_view path = Head(text, question);
  parts.path.assign(path.begin(), path.end());
  return parts;
}

// Drops the first `count` characters.
void DropFront(std::wstring& text, std::size_t count) {
  text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(count, text.size())));
}

// RFC 3986, section 5.2.4.
std::wstring RemoveDotSegments(std::wstring input) {
  std::wstring output;
  while (!input.empty()) {
    if (input.rfind(L"../", 0) == 0) {
      DropFront(input, 3);
    } else if (input.rfind(L"./", 0) == 0) {
      DropFront(input, 2);
    } else if (input.rfind(L"/./", 0) == 0) {
      DropFront(input, 2);
    } else if (input == L"/.") {
      input.assign(1, L'/');
    } else if (input.rfind(L"/../", 0) == 0 || input == L"/..") {
      if (input.size() == 3) {
        input.assign(1, L'/');
      } else {
        DropFront(input, 3);
      }
      const std::size_t last = output.rfind(L'/');
      output.erase(output.begin() + static_cast<std::ptrdiff_t>(last == std::wstring::npos ? 0 : last),
                   output.end());
    } else if (input == L"." || input == L"..") {
      input.clear();
    } else {
      const std::size_t next = std::min(input.find(L'/', input[0] == L'/' ? 1 : 0), input.size());
      output.append(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(next));
      DropFront(input, next);
    }
  }
  return output;
}

bool IsWebScheme(const std::wstring& scheme) { return scheme == L"http" || scheme == L"https"; }

std::wstring JoinAddress(const AddressParts& parts) {
  std::wstring address = parts.scheme + L"://";
  // Host names are case-insensitive: lower case makes a loop through another spelling visible.
  const std::size_t at = parts.authority.rfind(L'@');
  for (std::size_t i = 0; i < parts.authority.size(); ++i) {
    const wchar_t c = parts.authority[i];
    address.push_back(at == std::wstring_view::npos || i > at ? ToLowerAscii(c) : c);
  }
  if (parts.path.empty()) {
    address.push_back(L'/');
  } else {
    address += parts.path;
  }
  if (parts.hasQuery) {
    address.push_back(L'?');
    address += parts.query;
  }
  return address;
}

bool IsUsable(const AddressParts& parts) {
  return IsWebScheme(parts.scheme) && parts.hasAuthority && !parts.authority.empty();
}

}  // namespace

std::uint32_t RetryPauseMs(int attempt) {
  if (attempt < 2 || attempt > kAttemptsPerRequest) return 0;
  return kFirstPauseMs << (attempt - 2);
}

bool IsRetryStatus(unsigned status) {
  return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

std::wstring ResolveAddress(std::wstring_view base, std::wstring_view reference) {
  const AddressParts from = SplitReference(base);
  if (!IsUsable(from)) return {};
  AddressParts target = SplitReference(reference);
  if (!target.scheme.empty() || target.hasAuthority) {
    target.path = RemoveDotSegments(std::move(target.path));
  } else {
    target.hasAuthority = true;
    target.authority = from.authority;
    if (target.path.empty()) {
      target.path = from.path;
      if (!target.hasQuery) {
        target.hasQuery = from.hasQuery;
        target.query = from.query;
      }
    } else if (target.path[0] == L'/') {
      target.path = RemoveDotSegments(std::move(target.path));
    } else {
      const std::size_t slash = from.path.rfind(L'/');
      // The base's folder ("/" when it has none), then the reference.
      std::wstring merged(1, L'/');
      if (slash != std::wstring::npos) {
        merged = from.path;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(slash) + 1, merged.end());
      }
      merged += target.path;
      target.path = RemoveDotSegments(std::move(merged));
    }
  }
  if (target.scheme.empty()) target.scheme = from.scheme;
  if (!IsUsable(target)) return {};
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
