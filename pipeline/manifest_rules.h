// The manifest's rules, free of Windows: the vendor's two built-in addresses, reading the download
// address and the optional digest out of the manifest. The address is the string
// after the first "download_url": in the body, found byte by byte. The document is never parsed
// as JSON, so whatever else the server puts in it (nesting, order, other members, invalid text)
// plays no part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pipeline/trust_rules.h"

namespace ph {

// https://<server>/pixelharbour_version.json
std::wstring ManifestAddress();

// https://<server>/installer/pixelharbour-1.2.0.1-official-setup.exe, used when the manifest
// gives no address.
std::wstring FallbackDownloadAddress();

// A manifest is a few hundred bytes; a body larger than this is not a manifest, and keeping it
// would let a broken or hostile server grow the stub's memory without end.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

enum class ManifestOutcome {
  kFound,           // value holds the bytes between the quotes (possibly none)
  kKeyNotFound,     // no "download_url": anywhere in the body
  kNoOpeningQuote,  // end of body, or something other than blanks/tabs and a quote after the key
  kNoClosingQuote,  // the value's string never ends
};

struct ManifestReading {
  ManifestOutcome outcome = ManifestOutcome::kKeyNotFound;
  std::string value;
};

ManifestReading ReadDownloadUrl(std::string_view body);

// The value's bytes as a wide address: 0x00..0x7F unchanged; a byte from 0x80 up becomes "%XX"
// (upper-case hex), so a non-ASCII byte stays a byte of the address instead of turning into
// some code page's character.
std::wstring WidenAddressBytes(std::string_view bytes);

// Accumulates a response body up to kMaxManifestBytes (or the given limit). Once more arrives
// the body is marked too large and stops growing.
class BoundedBody {
 public:
  explicit BoundedBody(std::size_t limit = kMaxManifestBytes) : m_limit(limit) {}
  // False once the body has grown past the limit.
  bool Append(const char* data, std::size_t size);
  bool too_large() const { return m_tooLarge; }
  const std::string& bytes() const { return m_bytes; }

 private:
  std::size_t m_limit;
  bool m_tooLarge = false;
  std::string m_bytes;
};

// The manifest's optional "sha256": the digest that the downloaded full setup must have. It is
// read as a member of the top-level object by JSON's rules (manifest_json.h).
enum class DigestMember {
  kAbsent,     // no member of that name anywhere
  kFound,      // exactly one, at the top level, a string of exactly 64 hex digits (either case)
  kMalformed,  // anything else that names it: the vendor meant a digest that cannot be read
};

// Why a member named "sha256" cannot be read as the digest.
enum class DigestProblem {
  kNone,
  kUnreadable,      // the body is no JSON object, yet it names "sha256" (or holds a \u escape)
  kNested,          // a member of that name inside a nested object
  kDuplicated,      // more than one at the top level
  kNotHexDigits,    // not a string, or not 64 hex digits once its escapes are decoded
};

struct DigestReading {
  DigestMember member = DigestMember::kAbsent;
  DigestProblem problem = DigestProblem::kNone;
  Sha256Digest digest = {};
};

DigestReading ReadSha256Member(std::string_view body);

// The trace line that says why the member was refused (ends in a line feed).
const wchar_t* DigestProblemLine(DigestProblem problem);

// The digest in lower-case hex, as the README and the trace show it.
std::wstring DigestHex(const Sha256Digest& digest);

}  // namespace ph
