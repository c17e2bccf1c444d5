// (scratch: moves into the stage files once they exist)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/sha256.h"

namespace ph {

// The longest file name taken from an address: the cache folder and the launch folder must
// still fit in a path below the usual limits.
inline constexpr std::size_t kMaxFileNameLength = 200;

// A name that names one ordinary file inside a folder and nothing else: not empty, at most
// kMaxFileNameLength characters, no control character and none of <>:"/\|?* (":" would name
// an NTFS stream), no trailing dot or blank (Windows drops them, so the name would be another
// file's), and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with superscript digits),
// with or without an extension.
bool IsPlainFileName(std::wstring_view name);

// The manifest's optional "sha256": the digest that the downloaded full setup must have.
enum class DigestMember {
  kAbsent,     // no "sha256": in the body
  kFound,      // a string of exactly 64 hex digits (either case)
  kMalformed,  // anything else after the key
};

struct DigestReading {
  DigestMember member = DigestMember::kAbsent;
  Sha256Digest digest = {};
};

// Read like "download_url": the first "sha256": in the body, blanks and tabs, then a string.
DigestReading ReadSha256Member(std::string_view body);

// The digest in lower-case hex, as the README and the trace show it.
std::wstring DigestHex(const Sha256Digest& digest);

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
