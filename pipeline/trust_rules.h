// Trust's rules, free of Windows. What the worker keeps about the last download it verified,
// where only administrators can write: the address it came from, its size and its SHA-256. A
// later run reuses a cached file only when it is that very file; anything else in the cache is
// downloaded again.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/sha256.h"

namespace ph {

struct VerifiedDownload {
  std::wstring address;
  std::uint64_t size = 0;
  Sha256Digest sha256 = {};
};

// Whether the record speaks for a cached file of `fileSize` bytes from `address` (compared
// exactly, as the worker received it). The digest is compared once the file has been read.
bool RecordCovers(const VerifiedDownload& record, const std::wstring& address,
                  std::uint64_t fileSize);

}  // namespace ph
