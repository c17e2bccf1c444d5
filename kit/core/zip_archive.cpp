#include "kit/core/zip_archive.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "kit/core/text.h"

namespace kit {
namespace {

constexpr uint32_t kEndOfCentralDirSig = 0x06054b50;
constexpr uint32_t kCentralEntrySig = 0x02014b50;
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr size_t kEndOfCentralDirSize = 22;
constexpr size_t kCentralEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kFlagEncrypted = 0x0001;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
bool InBounds(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

bool NamesMatch(std::string_view stored, std::string_view wanted) {
  return EqualsIgnoreAsciiCase(stored, wanted);
}

}  // namespace

std::string NormaliseMemberName(std::wstring_view name) {
  std::wstring slashed(name);
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  std::string utf8 = WideToUtf8(slashed);
  if (utf8.size() > ZipArchive::kMaxNameBytes) return std::string();
  return utf8;
}

std::optional<ZipArchive> ZipArchive::Open(const void* data, size_t size) {
  if (data == nullptr || size < kEndOfCentralDirSize) return std::nullopt;
  ZipArchive archive;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  archive.m_bytes.assign(bytes, bytes + size);
  const uint8_t* base = archive.m_bytes.data();

  // The end record sits in the last 22 bytes plus at most a 65,535-byte comment.
  size_t eocd = std::numeric_limits<size_t>::max();
  const size_t lowest = size > kEndOfCentralDirSize + 0xFFFF ? size - kEndOfCentralDirSize - 0xFFFF : 0;
  for (size_t pos = size - kEndOfCentralDirSize + 1; pos-- > lowest;) {
    if (Read32(base + pos) == kEndOfCentralDirSig) {
      eocd = pos;
      break;
    }
  }
  if (eocd == std::numeric_limits<size_t>::max()) return std::nullopt;

  const uint16_t entryCount = Read16(base + eocd + 10);
  const uint32_t dirSize = Read32(base + eocd + 12);
  const uint32_t dirOffset = Read32(base + eocd + 16);
  if (!InBounds(eocd, dirOffset, dirSize)) return std::nullopt;

  size_t pos = dirOffset;
  const size_t dirEnd = static_cast<size_t>(dirOffset) + dirSize;
  archive.m_entries.reserve(entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) {
    if (!InBounds(dirEnd, pos, kCentralEntrySize)) return std::nullopt;
    const uint8_t* p = base + pos;
    if (Read32(p) != kCentralEntrySig) return std::nullopt;
    const uint16_t nameLength = Read16(p + 28);
    const uint16_t extraLength = Read16(p + 30);
    const uint16_t commentLength = Read16(p + 32);
    const uint64_t recordLength =
        static_cast<uint64_t>(kCentralEntrySize) + nameLength + extraLength + commentLength;
    if (!InBounds(dirEnd, pos, recordLength)) return std::nullopt;
    Entry entry;
    entry.flags = Read16(p + 8);
    entry.method = Read16(p + 10);
    entry.crc32 = Read32(p + 16);
    entry.compressedSize = Read32(p + 20);
    entry.uncompressedSize = Read32(p + 24);
    entry.localHeaderOffset = Read32(p + 42);
    entry.name.assign(reinterpret_cast<const char*>(p + kCentralEntrySize), nameLength);
    archive.m_entries.push_back(std::move(entry));
    pos += static_cast<size_t>(recordLength);
  }
  return archive;
}

const ZipArchive::Entry* ZipArchive::Find(std::wstring_view name) const {
  const std::string wanted = NormaliseMemberName(name);
  if (wanted.empty()) return nullptr;
  return FindUtf8(wanted);
}

const ZipArchive::Entry* ZipArchive::FindUtf8(std::string_view name) const {
  if (name.empty() || name.size() > kMaxNameBytes) return nullptr;
  for (const Entry& entry : m_entries) {
    if (NamesMatch(entry.name, name)) return &entry;
  }
  return nullptr;
}

std::optional<std::vector<uint8_t>> ZipArchive::Read(const Entry& entry, size_t maxSize) const {
  if (entry.uncompressedSize > maxSize) return std::nullopt;
  if (entry.flags & kFlagEncrypted) return std::nullopt;
  const size_t size = m_bytes.size();
  const uint8_t* base = m_bytes.data();
  if (!InBounds(size, entry.localHeaderOffset, kLocalHeaderSize)) return std::nullopt;
  const uint8_t* local = base + entry.localHeaderOffset;
  if (Read32(local) != kLocalHeaderSig) return std::nullopt;
  const uint64_t dataOffset = static_cast<uint64_t>(entry.localHeaderOffset) + kLocalHeaderSize +
                              Read16(local + 26) + Read16(local + 28);
  if (!InBounds(size, dataOffset, entry.compressedSize)) return std::nullopt;
  const uint8_t* data = base + dataOffset;

  std::vector<uint8_t> out(entry.uncompressedSize);
  if (entry.method == 0) {
    if (entry.compressedSize != entry.uncompressedSize) return std::nullopt;
    if (!out.empty()) std::memcpy(out.data(), data, out.size());
  } else if (entry.method == 8) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    // One byte of spare room shows a member that inflates to more than it declared.
    uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = entry.compressedSize;
    stream.next_out = out.empty() ? &spare : out.data();
    stream.avail_out = out.empty() ? 1u : static_cast<uInt>(out.size());
    int rc = inflate(&stream, Z_FINISH);
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && stream.avail_out == 0 && !out.empty()) {
      stream.next_out = &spare;
      stream.avail_out = 1;
      rc = inflate(&stream, Z_FINISH);
    }
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END || produced != out.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const uLong crc = crc32(0L, out.empty() ? Z_NULL : out.data(), static_cast<uInt>(out.size()));
  if (crc != entry.crc32) return std::nullopt;
  return out;
}

}  // namespace kit
