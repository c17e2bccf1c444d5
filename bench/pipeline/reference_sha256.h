// The portable SHA-256 (FIPS 180-4) that the worker used before it hashed with CryptoAPI, kept
// here as the reference its speed is measured against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bench {

using ReferenceDigest = std::array<std::uint8_t, 32>;

class ReferenceSha256 {
 public:
  ReferenceSha256();
  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the object is spent afterwards.
  ReferenceDigest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> m_state;
  std::array<std::uint8_t, 64> m_pending = {};
  std::size_t m_pendingBytes = 0;
  std::uint64_t m_totalBytes = 0;
};

}  // namespace bench
