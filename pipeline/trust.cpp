#include "pipeline/trust.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/build_settings.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/trace.h"
#include "pipeline/file_digest.h"
#include "pipeline/time_stamp_check.h"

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

// A time stamp dates the signature, so that it outlives the signer's certificate; without a
// checked one the signature is judged now. Windows reports a checked time stamp as a counter
// signer and has built the chain at its time. Wine reports no counter signers (and reads no
// RFC 3161 stamp) and builds the chain at the file's last-write time, which whoever wrote the
// file chose: there the stamp is checked here.
FILETIME SignatureTime(const CRYPT_PROVIDER_SGNR& signer) {
  if (signer.csCounterSigners > 0) {
    if (signer.pasCounterSigners && signer.pasCounterSigners[0].dwError == ERROR_SUCCESS) {
      return signer.sftVerifyAsOf;
    }
  } else if (signer.psSigner) {
    if (const std::optional<FILETIME> stamped = CheckedTimeStampTime(*signer.psSigner)) {
      return *stamped;
    }
  }
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  return now;
}

// The signer's certificate, and its chain as the machine's chain engine builds it at the
// signature's time with revocation checked for every certificate but the root. WinVerifyTrust's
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
  const FILETIME time = SignatureTime(*signer);
  // The signature's own certificates (its store) supply any intermediate.
  const CertificateChain chain = MachineChain(certificate, certificate->hCertStore, time,
                                              CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT);
  if (!chain) return;
  const DWORD status = chain.get()->TrustStatus.dwErrorStatus;
  findings.chainError = WithoutRevocation(status);
  findings.revocation = RevocationFrom(status);
  findings.validAtSignatureTime = ChainValidAt(*chain.get(), time);
}

bool CarriesPinnedKey(const SignatureFindings& findings) {
  return findings.signerKey && std::equal(findings.signerKey->begin(), findings.signerKey->end(),
                                          std::begin(settings::kRequiredSignerKey));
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

// Wine accepts a signature whose chain ends in an untrusted root (Windows does not); the
// signer's chain status tells them apart on both. Its time validity is judged at the
// signature's own time instead.
bool IsTrustedSignature(const SignatureFindings& findings) {
  if (findings.result != ERROR_SUCCESS) return false;
  if (findings.revocation == Revocation::kRevoked) return false;
  if (!findings.chainError ||
      (*findings.chainError & ~CERT_TRUST_IS_NOT_TIME_VALID) != CERT_TRUST_NO_ERROR) {
    return false;
  }
  if (!findings.validAtSignatureTime) return false;
  if (settings::kRequiredSigner[0] != L'\0' &&
      !(findings.signer && *findings.signer == settings::kRequiredSigner)) {
    return false;
  }
  return !settings::kSignerKeyPinned || CarriesPinnedKey(findings);
}

bool IsTrustedSetup(HANDLE file, const std::wstring& path,
                    const std::optional<Sha256Digest>& expectedDigest) {
  if (expectedDigest && !MeetsDigest(expectedDigest, DigestFromStart(file))) {
    TraceText(L"DownloadThread: SHA-256 differs from the manifest's.\n");
    return false;
  }
  const SignatureFindings findings = InspectSignature(file, path);
  if (findings.revocation == Revocation::kRevoked) {
    TraceText(L"DownloadThread: Signer certificate is revoked.\n");
  } else if (findings.revocation == Revocation::kUnknown && findings.chainError) {
    TraceText(L"DownloadThread: Revocation status unknown, not refused for it.\n");
  }
  return IsTrustedSignature(findings);
}

HANDLE OpenForVerification(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsTrustedSetupAt(const std::wstring& path) {
  const FileHandle file(OpenForVerification(path));
  return file && IsTrustedSetup(file.get(), path, std::nullopt);
}

namespace {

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

// A REG_SZ value of at most kMaxAddressBytes, or nothing.
std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes == 0 || bytes > kMaxAddressBytes) {
    return std::nullopt;
  }
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  text.back() = L'\0';
  return std::wstring(text.data());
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

void ForgetPartialDownload() {
  const RegistryKeyHandle key = OpenRecordKey(KEY_SET_VALUE);
  if (!key) return;
  RegDeleteValueW(key.get(), kPartialTotalValue);
  RegDeleteValueW(key.get(), kPartialValidatorValue);
  RegDeleteValueW(key.get(), kPartialAddressValue);
}

}  // namespace ph
