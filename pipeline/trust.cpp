#include "pipeline/trust.h"

#include <cwchar>
#include <vector>

#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/trace.h"

namespace ph {

namespace {

std::wstring SignerCommonName(PCCERT_CONTEXT certificate) {
  char* const oid = const_cast<char*>(szOID_COMMON_NAME);
  const DWORD size = sys::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring name(size, L'\0');
  const DWORD written = sys::CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid,
                                                name.data(), size);
  name.resize(written > 0 ? written - 1 : 0);
  return name;
}

// The pin hashes the key's DER SubjectPublicKeyInfo, the bytes that openssl prints as a
// certificate's public key: it stays the same for a certificate renewed on the same key.
std::optional<KeyHash> PublicKeyHash(PCCERT_CONTEXT certificate) {
  BYTE* encoded = nullptr;
  DWORD size = 0;
  if (!sys::CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                                &certificate->pCertInfo->SubjectPublicKeyInfo,
                                CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &size)) {
    return std::nullopt;
  }
  const LocalMemory encodedOwner(encoded);
  KeyHash hash = {};
  DWORD hashSize = static_cast<DWORD>(hash.size());
  if (!sys::CryptHashCertificate2(L"SHA256", 0, nullptr, encoded, size, hash.data(), &hashSize) ||
      hashSize != hash.size()) {
    return std::nullopt;
  }
  return hash;
}

std::uint64_t Ticks(FILETIME time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The validity periods of the first simple chain, the signer's own, from its certificate to
// the root.
std::vector<ValidityPeriod> ValidityPeriods(const CERT_CHAIN_CONTEXT& chain) {
  std::vector<ValidityPeriod> periods;
  if (chain.cChain == 0 || !chain.rgpChain || !chain.rgpChain[0]) return periods;
  const CERT_SIMPLE_CHAIN& simple = *chain.rgpChain[0];
  for (DWORD i = 0; i < simple.cElement; ++i) {
    const CERT_CHAIN_ELEMENT* const element = simple.rgpElement[i];
    if (!element || !element->pCertContext || !element->pCertContext->pCertInfo) return {};
    const CERT_INFO& info = *element->pCertContext->pCertInfo;
    periods.push_back(ValidityPeriod{Ticks(info.NotBefore), Ticks(info.NotAfter)});
  }
  return periods;
}

// The chain as the machine's chain engine builds it (HCCE_LOCAL_MACHINE) at `time`, with the
// signature's own certificates as candidates for any intermediate. The elevated program trusts
// the machine's roots only: a root that a program of the user added to the user's own store does
// not count. Null when no chain can be built.
CertificateChain MachineChain(PCCERT_CONTEXT certificate, FILETIME time, DWORD flags) {
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!sys::CertGetCertificateChain(HCCE_LOCAL_MACHINE, certificate, &time,
                                    certificate->hCertStore, &para, flags, nullptr, &chain)) {
    return CertificateChain();
  }
  return CertificateChain(chain);
}

FILETIME FileTimeOf(std::uint64_t ticks) {
  FILETIME time = {};
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// Windows reports a time stamp it has checked as a counter signer, and the signer's time is then
// the stamp's; the stamp's own chain must hold on the machine's engine too. Wine reports none (it
// reads no RFC 3161 stamp): there the chain is judged now.
std::optional<std::uint64_t> CounterSignedAt(const CRYPT_PROVIDER_SGNR& signer) {
  if (signer.csCounterSigners == 0 || !signer.pasCounterSigners ||
      signer.pasCounterSigners[0].dwError != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const CRYPT_PROVIDER_SGNR& stamp = signer.pasCounterSigners[0];
  if (stamp.csCertChain == 0 || !stamp.pasCertChain || !stamp.pasCertChain[0].pCert) {
    return std::nullopt;
  }
  const CertificateChain chain = MachineChain(stamp.pasCertChain[0].pCert, signer.sftVerifyAsOf, 0);
  if (!chain || chain.get()->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR) return std::nullopt;
  return Ticks(signer.sftVerifyAsOf);
}

// The signer's certificate, and its chain as the machine's chain engine builds it at the judged
// time (the checked time stamp's, else now) with revocation checked for every certificate but
// the root. WinVerifyTrust's
// own chain comes from the user's engine (a root the user added counts there), and under Wine
// it passes a revoked signer even when asked to check. Read while the verifier's state is open.
void ReadSigner(HANDLE stateData, SignatureFindings& findings) {
  if (!stateData) return;
  CRYPT_PROVIDER_DATA* const provider = sys::WTHelperProvDataFromStateData(stateData);
  if (!provider) return;
  CRYPT_PROVIDER_SGNR* const signer = sys::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
      !signer->pasCertChain[0].pCert) {
    return;
  }
  const PCCERT_CONTEXT certificate = signer->pasCertChain[0].pCert;
  findings.signer = SignerCommonName(certificate);
  findings.signerKey = PublicKeyHash(certificate);
  findings.counterSignedAt = CounterSignedAt(*signer);
  const FILETIME judged = FileTimeOf(JudgedTime(findings, SystemTimeNow()));
  const CertificateChain chain =
      MachineChain(certificate, judged, CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT);
  if (!chain) return;
  const DWORD status = chain.get()->TrustStatus.dwErrorStatus;
  findings.chainError = WithoutRevocation(status);
  findings.revocation = RevocationFrom(status);
  findings.chain = ValidityPeriods(*chain.get());
}

// The record of the last verified download, and beside it the record of the download under way.
constexpr wchar_t kAddressValue[] = L"VerifiedAddress";
constexpr wchar_t kSizeValue[] = L"VerifiedSize";
constexpr wchar_t kDigestValue[] = L"VerifiedSha256";
constexpr wchar_t kPartialAddressValue[] = L"PartialAddress";
constexpr wchar_t kPartialValidatorValue[] = L"PartialValidator";
constexpr wchar_t kPartialTotalValue[] = L"PartialTotal";
constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr DWORD kMaxAddressBytes = 64 * 1024;

bool ReadValue(HKEY key, const wchar_t* name, DWORD expectedType, void* data, DWORD size) {
  DWORD type = 0;
  DWORD length = size;
  return RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &length) ==
             ERROR_SUCCESS &&
         type == expectedType && length == size;
}

// A REG_SZ value of at most kMaxAddressBytes, or nothing; the system ends it for us.
std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t) || bytes > kMaxAddressBytes) {
    return std::nullopt;
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(std::wcslen(text.c_str()));
  return text;
}

bool WriteString(HKEY key, const wchar_t* name, const std::wstring& text) {
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

RegistryKeyHandle OpenRecordKey(REGSAM access) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVerifiedDownloadKey, 0, access | kView, &raw) !=
      ERROR_SUCCESS) {
    return RegistryKeyHandle();
  }
  return RegistryKeyHandle(raw);
}

RegistryKeyHandle CreateRecordKey() {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVerifiedDownloadKey, 0, nullptr, 0,
                      KEY_SET_VALUE | kView, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return RegistryKeyHandle();
  }
  return RegistryKeyHandle(raw);
}

}  // namespace

SignatureFindings InspectSignature(HANDLE file, const std::wstring& path) {
  SignatureFindings findings;
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return findings;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);

  WINTRUST_FILE_INFO fileInfo = {};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  fileInfo.hFile = file;

  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation is checked once, on the machine's chain that ReadSigner builds.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const HWND noUi = static_cast<HWND>(INVALID_HANDLE_VALUE);
  findings.result = sys::WinVerifyTrust(noUi, &action, &data);
  ReadSigner(data.hWVTStateData, findings);

  data.dwStateAction = WTD_STATEACTION_CLOSE;
  sys::WinVerifyTrust(noUi, &action, &data);
  return findings;
}

Sha256Hasher::Sha256Hasher() {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  m_failed = !CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES,
                                   CRYPT_VERIFYCONTEXT | CRYPT_SILENT);
  m_provider.reset(provider);
  m_failed = m_failed || !CryptCreateHash(m_provider.get(), CALG_SHA_256, 0, 0, &hash);
  m_hash.reset(hash);
}

bool Sha256Hasher::Update(const void* data, std::size_t size) {
  static_assert(sizeof(std::size_t) <= sizeof(DWORD), "a 32-bit program: sizes fit a DWORD");
  m_failed = m_failed || !CryptHashData(m_hash.get(), static_cast<const BYTE*>(data),
                                        static_cast<DWORD>(size), 0);
  return !m_failed;
}

std::optional<Sha256Digest> Sha256Hasher::Finish() {
  Sha256Digest digest = {};
  DWORD size = static_cast<DWORD>(digest.size());
  if (m_failed || !CryptGetHashParam(m_hash.get(), HP_HASHVAL, digest.data(), &size, 0) ||
      size != digest.size()) {
    m_failed = true;
    return std::nullopt;
  }
  m_failed = true;  // spent
  return digest;
}

std::uint64_t SystemTimeNow() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  return Ticks(now);
}

bool IsTrustedSetup(HANDLE file, const std::wstring& path,
                    const std::optional<Sha256Digest>& expectedDigest,
                    const std::optional<Sha256Digest>& writtenDigest) {
  if (expectedDigest && !MeetsDigest(expectedDigest, writtenDigest)) {
    TraceText(L"DownloadThread: SHA-256 differs from the manifest's.\n");
    return false;
  }
  const SignatureFindings findings = InspectSignature(file, path);
  if (findings.revocation == Revocation::kRevoked) {
    TraceText(L"DownloadThread: Signer certificate is revoked.\n");
  } else if (findings.revocation == Revocation::kUnknown && findings.chainError) {
    TraceText(L"DownloadThread: Revocation status unknown, not refused for it.\n");
  }
  const SignerRequirements required = BuiltInSignerRequirements();
  const TrustRefusal refusal = RefusalOf(findings, required, SystemTimeNow());
  const std::wstring why = RefusalLine(refusal, findings, required);
  if (!why.empty()) TraceText(why.c_str());
  return refusal == TrustRefusal::kNone;
}

std::optional<VerifiedDownload> ReadVerifiedDownload() {
  const RegistryKeyHandle key = OpenRecordKey(KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  VerifiedDownload record;
  if (!ReadValue(key.get(), kSizeValue, REG_QWORD, &record.size, sizeof record.size) ||
      !ReadValue(key.get(), kDigestValue, REG_BINARY, record.sha256.data(),
                 static_cast<DWORD>(record.sha256.size()))) {
    return std::nullopt;
  }
  std::optional<std::wstring> address = ReadString(key.get(), kAddressValue);
  if (!address) return std::nullopt;
  record.address = std::move(*address);
  return record;
}

bool WriteVerifiedDownload(const VerifiedDownload& record) {
  const RegistryKeyHandle key = CreateRecordKey();
  if (!key) return false;
  // The digest last: a record cut short matches no file.
  return RegDeleteValueW(key.get(), kDigestValue) != ERROR_ACCESS_DENIED &&
         WriteString(key.get(), kAddressValue, record.address) &&
         RegSetValueExW(key.get(), kSizeValue, 0, REG_QWORD,
                        reinterpret_cast<const BYTE*>(&record.size), sizeof record.size) ==
             ERROR_SUCCESS &&
         RegSetValueExW(key.get(), kDigestValue, 0, REG_BINARY, record.sha256.data(),
                        static_cast<DWORD>(record.sha256.size())) == ERROR_SUCCESS;
}

std::optional<PartialDownload> ReadPartialDownload() {
  const RegistryKeyHandle key = OpenRecordKey(KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  PartialDownload record;
  std::optional<std::wstring> address = ReadString(key.get(), kPartialAddressValue);
  std::optional<std::wstring> validator = ReadString(key.get(), kPartialValidatorValue);
  if (!address || !validator ||
      !ReadValue(key.get(), kPartialTotalValue, REG_QWORD, &record.total, sizeof record.total)) {
    return std::nullopt;
  }
  record.address = std::move(*address);
  record.validator = std::move(*validator);
  return record;
}

bool WritePartialDownload(const PartialDownload& record) {
  const RegistryKeyHandle key = CreateRecordKey();
  if (!key) return false;
  // The total last: a record cut short speaks for no file.
  return RegDeleteValueW(key.get(), kPartialTotalValue) != ERROR_ACCESS_DENIED &&
         WriteString(key.get(), kPartialAddressValue, record.address) &&
         WriteString(key.get(), kPartialValidatorValue, record.validator) &&
         RegSetValueExW(key.get(), kPartialTotalValue, 0, REG_QWORD,
                        reinterpret_cast<const BYTE*>(&record.total), sizeof record.total) ==
             ERROR_SUCCESS;
}

void ForgetVerifiedDownload() {
  const RegistryKeyHandle key = OpenRecordKey(KEY_SET_VALUE);
  if (!key) return;
  RegDeleteValueW(key.get(), kDigestValue);
  RegDeleteValueW(key.get(), kSizeValue);
  RegDeleteValueW(key.get(), kAddressValue);
}

void ForgetPartialDownload() {
  const RegistryKeyHandle key = OpenRecordKey(KEY_SET_VALUE);
  if (!key) return;
  RegDeleteValueW(key.get(), kPartialTotalValue);
  RegDeleteValueW(key.get(), kPartialValidatorValue);
  RegDeleteValueW(key.get(), kPartialAddressValue);
}

}  // namespace ph
