// Prints what Authenticode verification says about a file, as the download worker sees it:
// WinVerifyTrust's result, the signer chain's error status and the signer's common name.
// Wine accepts signers whose chain ends in an untrusted root; the chain status shows them.
//
// usage: verify_probe <file>
// output: result=0x........ / chain_error=0x........|none / signer=<CN, UTF-8>|none
#include <windows.h>

#include "common/utf8.h"
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

std::wstring CommonName(PCCERT_CONTEXT cert) {
  const DWORD size = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0,
                                        const_cast<char*>(szOID_COMMON_NAME), nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME),
                     name.data(), size);
  name.resize(size - 1);
  return name;
}

// Verifies on construction and releases the verifier's state on destruction.
class TrustCheck {
 public:
  explicit TrustCheck(const wchar_t* path) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = path;
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    result_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~TrustCheck() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  TrustCheck(const TrustCheck&) = delete;
  TrustCheck& operator=(const TrustCheck&) = delete;

  LONG result() const { return result_; }
  CRYPT_PROVIDER_SGNR* signer() const {
    if (!data_.hWVTStateData) return nullptr;
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
    return provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG result_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: verify_probe <file>\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  TrustCheck check(argv[1]);
  std::printf("result=0x%08lx\n", static_cast<unsigned long>(check.result()));
  CRYPT_PROVIDER_SGNR* signer = check.signer();
  if (signer && signer->pChainContext)
    std::printf("chain_error=0x%08lx\n", signer->pChainContext->TrustStatus.dwErrorStatus);
  else
    std::printf("chain_error=none\n");
  CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
  if (cert && cert->pCert)
    std::printf("signer=%s\n", ph::WideToUtf8(CommonName(cert->pCert)).c_str());
  else
    std::printf("signer=none\n");
  return 0;
}
