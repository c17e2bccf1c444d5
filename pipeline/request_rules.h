// The rules of a request, free of Windows: which redirects are followed (by the program itself,
// never by the HTTP library, so that they hold on every system) and how often a request is
// tried again after a fault that may pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ph {

// Tries of one request in all: the first and up to three more after faults that may pass.
inline constexpr int kAttemptsPerRequest = 4;

// The pause before try `attempt` (2, 3, 4): about 1, 2 and 4 seconds; 0 for the first.
std::uint32_t RetryPauseMs(int attempt);

// 408, 429 and 5xx: answers of a server that may give another one a moment later.
bool IsRetryStatus(unsigned status);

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
// Written here rather than taken from InternetCombineUrlW: the loop rule needs one spelling per
// address (host in lower case, dot segments removed) on every system, tested without one.
std::wstring ResolveAddress(std::wstring_view base, std::wstring_view reference);

// Whether the HTTP status is a redirect that carries a Location (301, 302, 303, 307, 308).
bool IsRedirectStatus(unsigned status);

}  // namespace ph
