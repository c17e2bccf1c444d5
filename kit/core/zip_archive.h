// A ZIP archive held in memory: the central directory is checked once when the archive is
// opened, members are found by name and inflated with zlib. Every size and offset is checked
// against the buffer, so a malformed archive or member is refused, never read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class ZipArchive {
 public:
  struct Entry {
    std::string name;  // as stored (UTF-8 bytes, "/" separators)
    uint16_t flags = 0;
    uint16_t method = 0;  // 0 stored, 8 deflated; others are refused when read
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
  };

  // Copies the bytes. Returns nothing when no end-of-central-directory record is found or the
  // central directory does not lie wholly inside the bytes with well-formed entries.
  static std::optional<ZipArchive> Open(const void* data, size_t size);

  const std::vector<Entry>& Entries() const { return m_entries; }

  // The name rule of the skin: "\" becomes "/", the name is converted to UTF-8 and names of
  // 256 bytes or more are never found; ASCII letters compare without case, other bytes exactly;
  // the first matching entry of the central directory wins.
  const Entry* Find(std::wstring_view name) const;
  // The same comparison for a name that is already UTF-8 with "/" separators.
  const Entry* FindUtf8(std::string_view name) const;

  // Inflates a member in full. Refused (nothing returned): an uncompressed size above maxSize,
  // encryption, an unknown method, a local header or data outside the archive, data that does
  // not inflate to exactly the recorded size, or a CRC mismatch.
  std::optional<std::vector<uint8_t>> Read(const Entry& entry, size_t maxSize) const;

  static constexpr size_t kMaxNameBytes = 255;

 private:
  std::vector<uint8_t> m_bytes;
  std::vector<Entry> m_entries;
};

// "\" to "/" and UTF-8, as the lookup compares names. Empty when the result would be 256 bytes or
// longer, so that such a name is not found.
std::string NormaliseMemberName(std::wstring_view name);

}  // namespace kit
