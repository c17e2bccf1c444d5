#include "pipeline/time_stamp_check.h"

#include <cstring>
#include <string>

#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/unique_handle.h"
#include "pipeline/time_stamp_info.h"

namespace ph {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char kTimeStampInfoType[] = "1.2.840.113549.1.9.16.1.4";  // id-ct-TSTInfo

// A message parameter's bytes; the buffer is suitably aligned for the structures Crypt32 puts
// there.
std::optional<DerBytes> MessageParam(HCRYPTMSG message, DWORD type, DWORD index) {
  // The first call, without a buffer, only asks for the size. An empty parameter counts as a
  // failure, so a returned buffer starts out with at least one byte to read.
  DWORD size = 0;
  if (!sys::CryptMsgGetParam(message, type, index, nullptr, &size) || size == 0) {
    return std::nullopt;
  }
  DerBytes bytes(size);
  if (!sys::CryptMsgGetParam(message, type, index, bytes.data(), &size)) return std::nullopt;
  // The second call may report fewer bytes than the first announced; the surplus must go, because
  // callers compare and parse by size().
  bytes.resize(size);
  return bytes;
}

// Reads a DWORD parameter straight into a variable. An answer of another size is refused, as value
// would then be only partly filled.
std::optional<DWORD> MessageNumber(HCRYPTMSG message, DWORD type) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!sys::CryptMsgGetParam(message, type, 0, &value, &size) || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

// The one value of the one attribute with the OID; nothing when there is none or more.
const CRYPT_ATTR_BLOB* SingleValue(const CRYPT_ATTRIBUTES& attributes, const char* oid) {
  const CRYPT_ATTR_BLOB* found = nullptr;
  for (DWORD i = 0; i < attributes.cAttr; ++i) {
    const CRYPT_ATTRIBUTE& attribute = attributes.rgAttr[i];
    if (!attribute.pszObjId || std::strcmp(attribute.pszObjId, oid) != 0) continue;
    // A repeated attribute is refused rather than resolved to its first occurrence, so there is no
    // choice about which value was meant.
    if (found || attribute.cValue != 1 || !attribute.rgValue) return nullptr;
    found = &attribute.rgValue[0];
  }
  return found;
}

// Hashes with an algorithm given by its OID. An OID that DigestAlgorithmOf does not list gives
// nothing, and the length from that table both sizes the buffer and must match what Crypt32
// reports.
std::optional<DerBytes> Digest(const std::string& algorithmOid, const BYTE* data, DWORD size) {
  const std::optional<DigestAlgorithm> algorithm = DigestAlgorithmOf(algorithmOid);
  if (!algorithm) return std::nullopt;
  DerBytes hash(algorithm->length);
  DWORD hashSize = static_cast<DWORD>(hash.size());
  if (!sys::CryptHashCertificate2(algorithm->name, 0, nullptr, data, size, hash.data(),
                                  &hashSize) ||
      hashSize != hash.size()) {
    return std::nullopt;
  }
  return hash;
}

// The token's signed attributes bind its signature to this TSTInfo.
bool SignedAttributesCover(const CMSG_SIGNER_INFO& tokenSigner, const DerBytes& timeStampInfo) {
  if (!tokenSigner.HashAlgorithm.pszObjId) return false;
  const CRYPT_ATTR_BLOB* const type = SingleValue(tokenSigner.AuthAttrs, szOID_PKCS_9_CONTENT_TYPE);
  const CRYPT_ATTR_BLOB* const digest =
      SingleValue(tokenSigner.AuthAttrs, szOID_PKCS_9_MESSAGE_DIGEST);
  if (!type || !digest) return false;
  const std::optional<std::string> typeOid = ParseObjectIdentifier(type->pbData, type->cbData);
  const std::optional<DerBytes> digestValue = ParseOctetString(digest->pbData, digest->cbData);
  // This uses the token signer's own hash algorithm, which may differ from the one named for the
  // imprint inside the TSTInfo.
  const std::optional<DerBytes> computed =
      Digest(tokenSigner.HashAlgorithm.pszObjId, timeStampInfo.data(),
             static_cast<DWORD>(timeStampInfo.size()));
  // Absent values are tested before the comparison: two empty optionals would otherwise compare
  // nothing and must not count as a match.
  return typeOid && *typeOid == kTimeStampInfoType && digestValue && computed &&
         *digestValue == *computed;
}

bool CarriesTimeStampingUsage(PCCERT_CONTEXT certificate) {
  const CERT_INFO& info = *certificate->pCertInfo;
  const PCERT_EXTENSION extension =
      sys::CertFindExtension(szOID_ENHANCED_KEY_USAGE, info.cExtension, info.rgExtension);
  // A certificate without the extension is not limited to particular uses, but here it is refused:
  // time stamping has to be named explicitly.
  if (!extension) return false;
  void* decoded = nullptr;
  DWORD size = 0;
  if (!sys::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ENHANCED_KEY_USAGE,
                                extension->Value.pbData, extension->Value.cbData,
                                CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size)) {
    return false;
  }
  // usage and its OID strings lie inside the decoded block, so the owner has to live until the
  // loop is done.
  const LocalMemory owner(decoded);
  const auto* const usage = static_cast<const CERT_ENHKEY_USAGE*>(decoded);
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
    if (usage->rgpszUsageIdentifier[i] &&
        std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_TIMESTAMP_SIGNING) == 0) {
      return true;
    }
  }
  return false;
}

// The chain from the time-stamping certificate ends in a trusted root with no error but time
// validity, which is judged at the stamp's time.
bool ChainsToTrustedRootAt(PCCERT_CONTEXT certificate, HCERTSTORE extra, FILETIME time) {
  const CertificateChain chain = MachineChain(certificate, extra, time, 0);
  return chain &&
         (chain.get()->TrustStatus.dwErrorStatus & ~CERT_TRUST_IS_NOT_TIME_VALID) ==
             CERT_TRUST_NO_ERROR &&
         ChainValidAt(*chain.get(), time);
}

FILETIME ToFileTime(std::uint64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

std::uint64_t Ticks(FILETIME time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

CertificateChain MachineChain(PCCERT_CONTEXT certificate, HCERTSTORE extra, FILETIME time,
                              DWORD flags) {
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!sys::CertGetCertificateChain(HCCE_LOCAL_MACHINE, certificate, &time, extra, &para, flags,
                                    nullptr, &chain)) {
    return CertificateChain();
  }
  return CertificateChain(chain);
}

bool ChainValidAt(const CERT_CHAIN_CONTEXT& chain, FILETIME time) {
  // An empty chain has to fail here, because the loop below would find nothing wrong with it and
  // return true.
  if (chain.cChain == 0 || !chain.rgpChain[0] || chain.rgpChain[0]->cElement == 0) return false;
  const CERT_SIMPLE_CHAIN& simple = *chain.rgpChain[0];
  for (DWORD i = 0; i < simple.cElement; ++i) {
    const PCCERT_CONTEXT certificate = simple.rgpElement[i]->pCertContext;
    // The function returns 0 inside the validity period, -1 before it and 1 after it, so a test
    // for non-zero catches both sides.
    if (!certificate || sys::CertVerifyTimeValidity(&time, certificate->pCertInfo) != 0) {
      return false;
    }
  }
  return true;
}

std::optional<FILETIME> CheckedTimeStampTime(const CMSG_SIGNER_INFO& signer) {
  const CRYPT_ATTR_BLOB* const stamp = SingleValue(signer.UnauthAttrs, szOID_RFC3161_counterSign);
  if (!stamp || !stamp->pbData || signer.EncryptedHash.cbData == 0) return std::nullopt;

  const CryptMessage token(
      sys::CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr));
  if (!token || !sys::CryptMsgUpdate(token.get(), stamp->pbData, stamp->cbData, TRUE)) {
    return std::nullopt;
  }
  if (MessageNumber(token.get(), CMSG_TYPE_PARAM) != std::optional<DWORD>(CMSG_SIGNED) ||
      MessageNumber(token.get(), CMSG_SIGNER_COUNT_PARAM) != std::optional<DWORD>(1)) {
    return std::nullopt;
  }
  const std::optional<DerBytes> contentType =
      MessageParam(token.get(), CMSG_INNER_CONTENT_TYPE_PARAM, 0);
  if (!contentType || contentType->size() != sizeof kTimeStampInfoType ||
      std::memcmp(contentType->data(), kTimeStampInfoType, sizeof kTimeStampInfoType) != 0) {
    return std::nullopt;
  }
  // Wine hands out the content still in its CMS OCTET STRING; a TSTInfo itself is a SEQUENCE.
  std::optional<DerBytes> content = MessageParam(token.get(), CMSG_CONTENT_PARAM, 0);
  if (content && !content->empty() && (*content)[0] == 0x04) {
    content = ParseOctetString(content->data(), content->size());
  }
  if (!content) return std::nullopt;
  const std::optional<TimeStampInfo> info = ParseTimeStampInfo(content->data(), content->size());
  if (!info) return std::nullopt;

  // The imprint: a hash of this signature's encrypted digest, so the stamp was made for it.
  const std::optional<DerBytes> imprint =
      Digest(info->hashAlgorithm, signer.EncryptedHash.pbData, signer.EncryptedHash.cbData);
  if (!imprint || *imprint != info->hashedMessage) return std::nullopt;

  const std::optional<DerBytes> tokenSigner = MessageParam(token.get(), CMSG_SIGNER_INFO_PARAM, 0);
  if (!tokenSigner ||
      !SignedAttributesCover(*reinterpret_cast<const CMSG_SIGNER_INFO*>(tokenSigner->data()),
                             *content)) {
    return std::nullopt;
  }

  const CertificateStore store(
      sys::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, token.get()));
  std::optional<DerBytes> signerId = MessageParam(token.get(), CMSG_SIGNER_CERT_INFO_PARAM, 0);
  if (!store || !signerId) return std::nullopt;
  const Certificate certificate(sys::CertGetSubjectCertificateFromStore(
      store.get(), kEncoding, reinterpret_cast<CERT_INFO*>(signerId->data())));
  if (!certificate ||
      !sys::CryptMsgControl(token.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE,
                            certificate.get()->pCertInfo) ||
      !CarriesTimeStampingUsage(certificate.get())) {
    return std::nullopt;
  }

  // A stamp from the future dates nothing.
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  if (info->genTime > Ticks(now)) return std::nullopt;
  const FILETIME genTime = ToFileTime(info->genTime);
  if (!ChainsToTrustedRootAt(certificate.get(), store.get(), genTime)) return std::nullopt;
  return genTime;
}

}  // namespace ph
