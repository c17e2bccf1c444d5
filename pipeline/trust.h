// Trust is the system's verdict: the SHA-256 that the manifest names, if it names one;
// WinVerifyTrust on the open file; the signer's chain as the machine's chain engine builds it (a
// root the user added does not count), its status, revocation checked for every certificate but
// the root (an answer that cannot be had does not refuse it); the signer's name and its key pin;
// the chain judged at the time of the counter signer that the system reports (a time stamp
// Windows has checked), else now. Also the system's SHA-256, with which every verified download
// is fingerprinted, and the record of the last verified download.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/build_settings.h"
#include "common/system_handles.h"
#include "pipeline/trust_rules.h"

namespace ph {

// Verifies through the open handle, so that what is checked is the file the caller holds.
// The handle must allow reading; its file position is moved.
SignatureFindings InspectSignature(HANDLE file, const std::wstring& path);

// The digest (when the manifest names one: `writtenDigest` is the SHA-256 of the bytes written to
// the file as they passed) and InspectSignature's findings judged now against the build's signer
// requirements, with a trace line for a refused digest, a revoked signer and a revocation status
// that could not be had.
bool IsTrustedSetup(HANDLE file, const std::wstring& path,
                    const std::optional<Sha256Digest>& expectedDigest,
                    const std::optional<Sha256Digest>& writtenDigest);

// The system's time on the FILETIME scale.
std::uint64_t SystemTimeNow();

// SHA-256 by the system's CryptoAPI, fed in pieces as the data passes by: the worker hashes the
// blocks as it writes them, so that no second pass reads the file again.
class Sha256Hasher {
 public:
  Sha256Hasher();
  // False once anything has failed; the digest is then never had.
  bool Update(const void* data, std::size_t size);
  // The digest of everything fed; nothing after a failure. The hasher is spent afterwards.
  std::optional<Sha256Digest> Finish();

 private:
  CryptProvider m_provider;
  CryptHash m_hash;  // declared last: destroyed before its provider
  bool m_failed = false;
};

// Where the record of the last verified download is kept: the key
// HKLM\Software\Northquarry\Pixelharbour in the 32-bit view (the program is 32-bit; naming the
// view keeps the place fixed). Only administrators can write under HKLM\Software, unlike HKCU or
// the cache folder, and a registry value is replaced whole, so there is no file to redirect or
// to half-write.
inline constexpr auto& kVerifiedDownloadKey = settings::kVendorKey;

// The record, or nothing when it is missing or malformed.
std::optional<VerifiedDownload> ReadVerifiedDownload();

// Replaces the record. False when it could not be written (the next run then downloads again).
bool WriteVerifiedDownload(const VerifiedDownload& record);

// Removes the record (its values only: the key may hold the product's own).
void ForgetVerifiedDownload();

// Beside it, under the same key: what a later run needs to go on with a download left
// unfinished (its address, the validator for If-Range, the total). The partial bytes in the
// cache stay outside input: only the one check of the whole file decides on them.
std::optional<PartialDownload> ReadPartialDownload();
bool WritePartialDownload(const PartialDownload& record);
void ForgetPartialDownload();

}  // namespace ph
