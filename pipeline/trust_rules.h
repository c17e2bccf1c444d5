// Trust's rules, free of Windows: the verdict on what the system's verifier found in a signature,
// and the records of the last verified download and of one left unfinished.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ph {

// SHA-256 of a public key's DER SubjectPublicKeyInfo.
using KeyHash = std::array<unsigned char, 32>;

// A file's SHA-256.
using Sha256Digest = std::array<std::uint8_t, 32>;

// Times on the FILETIME scale: 100-nanosecond intervals since 1601-01-01 UTC.
struct ValidityPeriod {
  std::uint64_t notBefore = 0;
  std::uint64_t notAfter = 0;
};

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

// What the system's verifier found; the verdict is taken on it alone, and the diagnostic probe
// prints it.
struct SignatureFindings {
  std::int32_t result = kNotVerified;     // WinVerifyTrust's answer
  // The signer chain's error status without its revocation bits, if there is a signer.
  std::optional<std::uint32_t> chainError;
  Revocation revocation = Revocation::kUnknown;  // what the chain says of revocation
  std::vector<ValidityPeriod> chain;       // the signer's certificate first, the root last
  // The time of the counter signer that the system reports and has checked (a time stamp's);
  // nothing when it reports none.
  std::optional<std::uint64_t> counterSignedAt;
  std::optional<std::wstring> signer;      // the signing certificate's common name
  std::optional<KeyHash> signerKey;        // the hash of the signing certificate's public key

  static constexpr std::int32_t kNotVerified = static_cast<std::int32_t>(0x800B0100);
};

// Whom the build expects as the publisher: a common name (empty: any) and a key pin (none:
// any key).
struct SignerRequirements {
  std::wstring name;
  std::optional<KeyHash> key;
};

// The build's own requirements (PIXELHARBOUR_SIGNER, PIXELHARBOUR_SIGNER_KEY).
SignerRequirements BuiltInSignerRequirements();

// The time at which the chain is judged: the counter signer's, else now. Never the file's
// last-write time (at which Wine judges it), which whoever wrote the file chose.
std::uint64_t JudgedTime(const SignatureFindings& findings, std::uint64_t now);

// Every certificate of the chain within its validity period at `time`; an empty chain is not.
bool ChainValidAt(const std::vector<ValidityPeriod>& chain, std::uint64_t time);

// Whether the signer carries the pinned key; always, when none is pinned.
bool CarriesPinnedKey(const std::optional<KeyHash>& signerKey, const SignerRequirements& required);

// The rule that refused a signature, checked in this order.
enum class TrustRefusal {
  kNone,      // trusted
  kVerifier,  // the system's verifier did not pass it
  kNoChain,   // no chain could be built for the signer
  kChain,     // the chain has an error besides its time (an untrusted root, say)
  kRevoked,   // a certificate of the chain is revoked
  kTime,      // a certificate of the chain is not valid at the judged time
  kName,      // the signer's common name is not the required one
  kKey,       // the signer's key is not the pinned one
};

TrustRefusal RefusalOf(const SignatureFindings& findings, const SignerRequirements& required,
                       std::uint64_t now);

// The verdict: the verifier passed the signature, the signer's chain ends in a trusted root with
// no error but its time (judged here instead), none of it revoked, every certificate valid at
// the judged time, and the expected name and key.
bool IsTrustedSignature(const SignatureFindings& findings, const SignerRequirements& required,
                        std::uint64_t now);

// The trace line that says which rule refused and on what (the verifier's answer, the chain's
// error status, the name found and the name wanted, the key found and the key pinned), ending
// in a line feed; empty for kNone and for kRevoked, which has its own line.
std::wstring RefusalLine(TrustRefusal refusal, const SignatureFindings& findings,
                         const SignerRequirements& required);

// What the worker keeps about the last download it verified, where only administrators can
// write: the address it came from, its size and its SHA-256. A later run reuses a cached file
// only when it is that very file; anything else in the cache is downloaded again.
struct VerifiedDownload {
  std::wstring address;
  std::uint64_t size = 0;
  Sha256Digest sha256 = {};
};

// Whether the record speaks for a cached file of `fileSize` bytes from `address` (compared
// exactly, as the worker received it). The digest is compared once the file has been read.
bool RecordCovers(const VerifiedDownload& record, const std::wstring& address,
                  std::uint64_t fileSize);

// What a later run needs to go on with a download left unfinished. Kept where only
// administrators can write, beside the record above; the bytes themselves stay in the cache.
struct PartialDownload {
  std::wstring address;
  std::wstring validator;
  std::uint64_t total = 0;
};


// Whether a downloaded file meets the manifest's digest: always when the manifest named none.
bool MeetsDigest(const std::optional<Sha256Digest>& expected,
                 const std::optional<Sha256Digest>& actual);

}  // namespace ph
