/*
 * Hashes an open file in one pass, giving each block to the sink after hashing it, so a copy and
 * its digest come from the same bytes.
 */
#include "pipeline/file_digest.h"

#include <vector>

namespace ph {

namespace {
constexpr DWORD kReadBlockBytes = 64 * 1024;
}

std::optional<Sha256Digest> DigestFromStart(
    HANDLE file, const std::function<bool(const char* data, DWORD size)>& sink) {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return std::nullopt;
  std::vector<char> block(kReadBlockBytes);
  Sha256 hash;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, block.data(), kReadBlockBytes, &read, nullptr)) return std::nullopt;
    // A successful read of zero bytes marks the end; an empty file yields the hash of no bytes.
    if (read == 0) return hash.Finish();
    hash.Update(block.data(), read);
    if (sink && !sink(block.data(), read)) return std::nullopt;
  }
}

}  // namespace ph
