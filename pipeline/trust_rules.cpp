#include "pipeline/trust_rules.h"

#include <algorithm>

#include "common/build_settings.h"

namespace ph {

namespace {
// CERT_TRUST_IS_NOT_TIME_VALID: the chain's time is judged at JudgedTime instead, since the
// verifier may have built the chain at another time (Wine: the file's last-write time).
constexpr std::uint32_t kChainNotTimeValid = 0x00000001;
}  // namespace

SignerRequirements BuiltInSignerRequirements() {
  SignerRequirements required;
  required.name = settings::kRequiredSigner;
  if (settings::kSignerKeyPinned) {
    KeyHash key = {};
    std::copy(std::begin(settings::kRequiredSignerKey), std::end(settings::kRequiredSignerKey),
              key.begin());
    required.key = key;
  }
  return required;
}

std::uint64_t JudgedTime(const SignatureFindings& findings, std::uint64_t now) {
  return findings.counterSignedAt.value_or(now);
}

bool ChainValidAt(const std::vector<ValidityPeriod>& chain, std::uint64_t time) {
  return !chain.empty() && std::all_of(chain.begin(), chain.end(), [time](const ValidityPeriod& p) {
    return p.notBefore <= time && time <= p.notAfter;
  });
}

bool CarriesPinnedKey(const std::optional<KeyHash>& signerKey, const SignerRequirements& required) {
  return !required.key || (signerKey && *signerKey == *required.key);
}

bool IsTrustedSignature(const SignatureFindings& findings, const SignerRequirements& required,
                        std::uint64_t now) {
  if (findings.result != 0) return false;
  // Wine passes a signature whose chain ends in an untrusted root (Windows does not); the
  // chain's status tells them apart on both.
  if (!findings.chainError || (*findings.chainError & ~kChainNotTimeValid) != 0) return false;
  if (findings.revocation == Revocation::kRevoked) return false;
  if (!ChainValidAt(findings.chain, JudgedTime(findings, now))) return false;
  if (!required.name.empty() && findings.signer != required.name) return false;
  return CarriesPinnedKey(findings.signerKey, required);
}

bool RecordCovers(const VerifiedDownload& record, const std::wstring& address,
                  std::uint64_t fileSize) {
  return !record.address.empty() && record.address == address && record.size == fileSize;
}

Revocation RevocationFrom(std::uint32_t chainErrorStatus) {
  if (chainErrorStatus & kTrustIsRevoked) return Revocation::kRevoked;
  if (chainErrorStatus & (kTrustRevocationStatusUnknown | kTrustIsOfflineRevocation)) {
    return Revocation::kUnknown;
  }
  return Revocation::kNotRevoked;
}

std::uint32_t WithoutRevocation(std::uint32_t chainErrorStatus) {
  return chainErrorStatus &
         ~(kTrustIsRevoked | kTrustRevocationStatusUnknown | kTrustIsOfflineRevocation);
}

bool MeetsDigest(const std::optional<Sha256Digest>& expected,
                 const std::optional<Sha256Digest>& actual) {
  return !expected || (actual && *actual == *expected);
}

}  // namespace ph
