// Trust's rules, free of Windows. What the worker keeps about the last download it verified,
// where only administrators can write: the address it came from, its size and its SHA-256. A
// later run reuses a cached file only when it is that very file; anything else in the cache is
// downloaded again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/sha256.h"

namespace ph {

struct VerifiedDownload {
  std::wstring address;
  std::uint64_t size = 0;
  Sha256Digest sha256 = {};
};

// Whether the record speaks for a cached file of `fileSize` bytes from `address` (compared
// exactly, as the worker received it). The digest is compared once the file has been read.
bool RecordCovers(const VerifiedDownload& record, const std::wstring& address,
                  std::uint64_t fileSize);

// What the signer's chain says of revocation (every certificate but the root checked), read
// from its error status (CERT_TRUST_* bits).
enum class Revocation {
  kNotRevoked,  // every certificate checked against a current answer
  kRevoked,     // a certificate of the chain is revoked: the setup is refused
  // No answer could be had (offline, no CRL named or reachable): the setup is not refused for
  // it, since a vendor whose CRL server is down must not stop every installation.
  kUnknown,
};

inline constexpr std::uint32_t kTrustIsRevoked = 0x00000004;                // CERT_TRUST_IS_REVOKED
inline constexpr std::uint32_t kTrustRevocationStatusUnknown = 0x00000040;  // ..._STATUS_UNKNOWN
inline constexpr std::uint32_t kTrustIsOfflineRevocation = 0x01000000;      // ..._OFFLINE_...

Revocation RevocationFrom(std::uint32_t chainErrorStatus);

// The status without its revocation bits: the rest of the chain's verdict.
std::uint32_t WithoutRevocation(std::uint32_t chainErrorStatus);

// Whether a downloaded file meets the manifest's digest: always when the manifest named none.
bool MeetsDigest(const std::optional<Sha256Digest>& expected,
                 const std::optional<Sha256Digest>& actual);

}  // namespace ph
