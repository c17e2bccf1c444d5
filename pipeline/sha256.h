// SHA-256 (FIPS 180-4), fed in pieces. The worker fingerprints every verified download with it
// so that a later run reuses only the very file it verified.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ph {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the object is spent afterwards.
  Sha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_pending = {};
  std::size_t m_pendingBytes = 0;
  std::uint64_t m_totalBytes = 0;
};

}  // namespace ph
