// Whether a downloaded full setup may be started: a valid Authenticode signature, a signer
// chain that ends in a trusted root with no error, and (when the build names one) the expected
// publisher as the signer's common name.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ph {

// What the verification found; the decision below is taken on it alone, and the diagnostic
// probe prints it.
struct SignatureFindings {
  LONG result = TRUST_E_NOSIGNATURE;        // WinVerifyTrust's answer
  std::optional<DWORD> chainError;          // the signer chain's error status, if there is a signer
  std::optional<std::wstring> signer;       // the signing certificate's common name
};

// Verifies through the open handle, so that what is checked is the file the caller holds.
// The handle must allow reading; its file position is moved.
SignatureFindings InspectSignature(HANDLE file, const std::wstring& path);

// The decision on what was found.
bool IsTrustedSignature(const SignatureFindings& findings);

// Both of the above, on the open handle.
bool IsTrustedSetup(HANDLE file, const std::wstring& path);

// Opens the file for reading with writers shut out, verifies it, closes it.
bool IsTrustedSetupAt(const std::wstring& path);

// Read access, shared with readers only: nobody can change the file while the handle is open.
HANDLE OpenForVerification(const std::wstring& path);

}  // namespace ph
