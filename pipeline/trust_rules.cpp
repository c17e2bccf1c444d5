#include "pipeline/trust_rules.h"

namespace ph {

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
