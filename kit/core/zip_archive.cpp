/*
 * Reads ZIP archives from a private copy of their bytes. Open() finds the end record, walks the
 * central directory it points to and keeps one Entry per member; Find() and FindUtf8() search
 * those entries, and Read() follows an entry to its local header, unpacks the data and compares
 * the CRC. Entries hold offsets, not pointers, so an Entry must be read with the archive it came
 * from.
 */
#include "kit/core/zip_archive.h"

#include <zlib.h>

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

// Fields are little-endian and may be unaligned, hence byte by byte: 0x34 0x12 gives 0x1234. The
// caller must have checked that the bytes exist.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
bool InBounds(size_t size, uint64_t offset, uint64_t length) {
  // Testing offset first keeps the subtraction from wrapping, and no sum is formed: with size 100
  // and offset 90, length 10 passes and 11 fails.
  return offset <= size && length <= size - offset;
}

// Inflates raw deflate data that must yield exactly `expected` bytes. The buffer grows with what
// the data really produces, so a member that only claims a huge size costs no memory, and one
// byte beyond `expected` is enough to see a member that produces more than it claimed.
bool Inflate(const uint8_t* data, uint32_t size, size_t expected, std::vector<uint8_t>& out) {
  constexpr size_t kFirstChunk = 64 * 1024;
  const size_t capacity = expected < std::numeric_limits<size_t>::max() ? expected + 1 : expected;
  z_stream stream{};
  // Negative window bits select raw deflate, as ZIP members carry no zlib header.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = size;
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (produced == out.size()) {
      // The spare byte was used, so the member yields more than it claimed; rc is still Z_OK and
      // the test after the loop refuses it.
      if (out.size() >= capacity) break;
      // Doubles up to capacity: for 200,000 expected bytes the buffer goes 65,536, 131,072,
      // 200,001.
      const size_t grown = out.size() < kFirstChunk ? kFirstChunk : out.size() * 2;
      out.resize(grown < capacity && grown > out.size() ? grown : capacity);
    }
    const size_t room = out.size() - produced;
    stream.next_out = out.data() + produced;
    stream.avail_out = room > 0x40000000u ? 0x40000000u : static_cast<uInt>(room);
    const uInt before = stream.avail_out;
    rc = inflate(&stream, Z_NO_FLUSH);
    produced += before - stream.avail_out;
    // Truncated input ends here too: inflate returns Z_BUF_ERROR once it can make no progress.
    if (rc == Z_STREAM_END || rc != Z_OK) break;
  }
  inflateEnd(&stream);
  if (rc != Z_STREAM_END || produced != expected) return false;
  out.resize(produced);
  return true;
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
  // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each are refused.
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
  // Searches backwards, so the last signature wins. The comparison comes before the decrement, so
  // the body sees size - 22 down to lowest without wrapping at 0; for size 22 it tries position 0
  // alone.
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
    // The fixed part is checked before the lengths inside it are read, then the whole record. A
    // 13-byte name without extra field or comment makes 46 + 13 = 59 bytes.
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
  // The local header's own name and extra lengths count here, as they may differ from the central
  // ones: a header at 100 with a 13-byte name and no extra field puts the data at 143.
  const uint64_t dataOffset = static_cast<uint64_t>(entry.localHeaderOffset) + kLocalHeaderSize +
                              Read16(local + 26) + Read16(local + 28);
  if (!InBounds(size, dataOffset, entry.compressedSize)) return std::nullopt;
  const uint8_t* data = base + dataOffset;

  const size_t expected = entry.uncompressedSize;
  std::vector<uint8_t> out;
  if (entry.method == 0) {
    // Only compressedSize was checked against the buffer, while the copy uses the uncompressed
    // size, so the two must agree.
    if (entry.compressedSize != entry.uncompressedSize) return std::nullopt;
    out.assign(data, data + expected);
  } else if (entry.method == 8) {
    if (!Inflate(data, entry.compressedSize, expected, out)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // An empty member must record CRC 0, which is what crc32 returns for Z_NULL.
  const uLong crc = crc32(0L, out.empty() ? Z_NULL : out.data(), static_cast<uInt>(out.size()));
  if (crc != entry.crc32) return std::nullopt;
  return out;
}

}  // namespace kit
