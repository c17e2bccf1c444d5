#include "pipeline/trust_rules.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/build_settings.h"

namespace ph {

namespace {
// CERT_TRUST_IS_NOT_TIME_VALID: the chain's time is judged at JudgedTime instead, since the
// verifier may have built the chain at another time (Wine: the file's last-write time).
constexpr std::uint32_t kChainNotTimeValid = 0x00000001;

// Eight upper-case hex digits.
std::wstring HexText(std::uint32_t value) {
  std::wstring text(8, L'0');
  for (int i = 7; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = HexDigitOf(value & 0xF, true);
  }
  return text;
}

// A certificate's name in quotes, kept to one short line: the certificate chose it.
std::wstring Quoted(const std::optional<std::wstring>& name) {
  constexpr std::size_t kLongest = 96;
  if (!name) return L"(none)";
  std::wstring text = L"\"";
  for (const wchar_t c : name->substr(0, kLongest)) text += c < 0x20 || c == 0x7F ? L'?' : c;
  if (name->size() > kLongest) text += L"...";
  return text + L"\"";
}

std::wstring KeyText(const std::optional<KeyHash>& key) {
  if (!key) return L"(none)";
  std::wstring text;
  for (const unsigned char byte : *key) AppendHexByte(text, byte, false);
  return text;
}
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

TrustRefusal RefusalOf(const SignatureFindings& findings, const SignerRequirements& required,
                       std::uint64_t now) {
  if (findings.result != 0) return TrustRefusal::kVerifier;
  // Wine passes a signature whose chain ends in an untrusted root (Windows does not); the
  // chain's status tells them apart on both.
  if (!findings.chainError) return TrustRefusal::kNoChain;
  if ((*findings.chainError & ~kChainNotTimeValid) != 0) return TrustRefusal::kChain;
  if (findings.revocation == Revocation::kRevoked) return TrustRefusal::kRevoked;
  if (!ChainValidAt(findings.chain, JudgedTime(findings, now))) return TrustRefusal::kTime;
  if (!required.name.empty() && findings.signer != required.name) return TrustRefusal::kName;
  if (!CarriesPinnedKey(findings.signerKey, required)) return TrustRefusal::kKey;
  return TrustRefusal::kNone;
}

bool IsTrustedSignature(const SignatureFindings& findings, const SignerRequirements& required,
                        std::uint64_t now) {
  return RefusalOf(findings, required, now) == TrustRefusal::kNone;
}

std::wstring RefusalLine(TrustRefusal refusal, const SignatureFindings& findings,
                         const SignerRequirements& required) {
  const std::wstring lead = L"DownloadThread: ";
  switch (refusal) {
    case TrustRefusal::kNone:
    case TrustRefusal::kRevoked:
      return std::wstring();
    case TrustRefusal::kVerifier:
      return lead + L"Signature refused by WinVerifyTrust (0x" +
             HexText(static_cast<std::uint32_t>(findings.result)) + L").\n";
    case TrustRefusal::kNoChain:
      return lead + L"No certificate chain could be built for the signer.\n";
    case TrustRefusal::kChain:
      return lead + L"Signer chain refused, error status 0x" + HexText(*findings.chainError) +
             L".\n";
    case TrustRefusal::kTime:
      return lead + L"Signer chain not valid at the time it is judged at.\n";
    case TrustRefusal::kName:
      return lead + L"Signer name " + Quoted(findings.signer) + L" is not the required " +
             Quoted(required.name) + L".\n";
    case TrustRefusal::kKey:
      return lead + L"Signer key " + KeyText(findings.signerKey) + L" is not the pinned " +
             KeyText(required.key) + L".\n";
  }
  return std::wstring();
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
