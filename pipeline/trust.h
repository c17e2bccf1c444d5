// Trust: whether a downloaded full setup may be started, and the record of the last verified
// download.
//
// Whether a downloaded full setup may be started: the SHA-256 that the manifest names, if it
// names one; a valid Authenticode signature; a signer chain, built by the machine's chain
// engine, that ends in one of the machine's trusted roots with no error, every certificate of it
// valid at the time of a checked time stamp or, without one, now, and none of them revoked (an
// answer that cannot be had does not refuse it); and the expected publisher as the signer's
// common name and its pinned public key, as far as the build names them.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "pipeline/transfer_rules.h"
#include "pipeline/trust_rules.h"

namespace ph {

// SHA-256 of a public key's DER SubjectPublicKeyInfo.
using KeyHash = std::array<unsigned char, 32>;

// What the verification found; the decision below is taken on it alone, and the diagnostic
// probe prints it.
struct SignatureFindings {
  LONG result = TRUST_E_NOSIGNATURE;        // WinVerifyTrust's answer
  // The machine chain's error status without its revocation bits, if there is a signer.
  std::optional<DWORD> chainError;
  Revocation revocation = Revocation::kUnknown;  // what the chain says of revocation
  std::optional<std::wstring> signer;       // the signing certificate's common name
  std::optional<KeyHash> signerKey;         // the hash of the signing certificate's public key
  // Every certificate of the signer's chain valid at the signature's time: a checked time
  // stamp's, else now (never the file's last-write time, at which Wine judges the chain).
  bool validAtSignatureTime = false;
};

// Verifies through the open handle, so that what is checked is the file the caller holds.
// The handle must allow reading; its file position is moved.
SignatureFindings InspectSignature(HANDLE file, const std::wstring& path);

// The decision on what was found.
bool IsTrustedSignature(const SignatureFindings& findings);

// The digest (when the manifest names one) and both of the above, on the open handle, with a
// trace line for a refused digest, a revoked signer and a revocation status that could not be had.
bool IsTrustedSetup(HANDLE file, const std::wstring& path,
                    const std::optional<Sha256Digest>& expectedDigest);

// Opens the file for reading with writers shut out, verifies it, closes it.
bool IsTrustedSetupAt(const std::wstring& path);

// Read access, shared with readers only: nobody can change the file while the handle is open.
HANDLE OpenForVerification(const std::wstring& path);

// Where the record of the last verified download is kept: the key
// HKLM\Software\Northquarry\Pixelharbour in the 32-bit view (the program is 32-bit; naming the
// view keeps the place fixed). Only administrators can write under HKLM\Software, unlike HKCU or
// the cache folder, and a registry value is replaced whole, so there is no file to redirect or
// to half-write.
inline constexpr wchar_t kVerifiedDownloadKey[] = L"Software\\Northquarry\\Pixelharbour";

// The record, or nothing when it is missing or malformed.
std::optional<VerifiedDownload> ReadVerifiedDownload();

// Replaces the record. False when it could not be written (the next run then downloads again).
bool WriteVerifiedDownload(const VerifiedDownload& record);

// Beside it, under the same key: what a later run needs to go on with a download left
// unfinished (its address, the validator for If-Range, the total). The partial bytes in the
// cache stay outside input: only the one check of the whole file decides on them.
std::optional<PartialDownload> ReadPartialDownload();
bool WritePartialDownload(const PartialDownload& record);
void ForgetPartialDownload();

}  // namespace ph
