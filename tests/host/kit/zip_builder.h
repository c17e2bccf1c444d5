// Writes small ZIP archives in memory for the tests, with knobs to spoil them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kit_test {

// One member for BuildZip. Tests fill it by position as {name, data, method}, so the order of the
// first three fields matters.
struct ZipMember {
  std::string name;
  std::string data;
  // Written to the headers as given. A value other than 8 leaves the data uncompressed, which lets
  // a test claim a method that was not applied.
  uint16_t method = 8;  // 0 stored, 8 deflated
  // Overrides of what the central directory records (-1: the true value).
  int64_t recordedSize = -1;
  // The overrides are 64 bits wide so that the whole 32-bit range, such as 0xFFFFFFF0, fits beside
  // the -1 marker.
  int64_t recordedCrc = -1;
  // Changes only the directory entry; the member itself stays where it was written.
  int64_t recordedOffset = -1;
  int64_t recordedCompressedSize = -1;
};

// ZIP numbers are stored low byte first: 0x0102 goes out as 02 01. Bits above the lowest 16 are
// cut off.
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline std::string RawDeflate(const std::string& data) {
  z_stream s{};
  // Negative window bits make zlib emit a bare deflate stream without its own header and checksum,
  // which is the form ZIP members use.
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets the single deflate call below finish; the string is trimmed to
  // the real length afterwards.
  std::string out(deflateBound(&s, data.size()) + 16, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Fills two buffers side by side: local headers with their data go to out, directory entries to
// central. The directory is appended after the last member, followed by the end record.
inline std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& members) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> central;
  for (const ZipMember& m : members) {
    // Taken before the header is written, so it is the position where this member's local header
    // starts.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const std::string payload = m.method == 8 ? RawDeflate(m.data) : m.data;
    // The checksum covers the original data, not the compressed payload.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    const uint32_t size = m.recordedSize >= 0 ? static_cast<uint32_t>(m.recordedSize)
                                              : static_cast<uint32_t>(m.data.size());
    const uint32_t compressed = m.recordedCompressedSize >= 0
                                    ? static_cast<uint32_t>(m.recordedCompressedSize)
                                    : static_cast<uint32_t>(payload.size());
    const uint32_t recordedCrc = m.recordedCrc >= 0 ? static_cast<uint32_t>(m.recordedCrc) : crc;
    // The fixed part of the local header is 30 bytes, then comes the name. Tests rely on this to
    // find the payload. Overridden sizes and checksums are written here as well as in the
    // directory.
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, m.method);
    Put32(out, 0);
    Put32(out, recordedCrc);
    Put32(out, compressed);
    Put32(out, size);
    Put16(out, static_cast<uint32_t>(m.name.size()));
    Put16(out, 0);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), payload.begin(), payload.end());

    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, m.method);
    Put32(central, 0);
    Put32(central, recordedCrc);
    Put32(central, compressed);
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(m.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, m.recordedOffset >= 0 ? static_cast<uint32_t>(m.recordedOffset) : offset);
    central.insert(central.end(), m.name.begin(), m.name.end());
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  // The end record is 22 bytes with a zero-length comment; tests patch its fields by counting back
  // from the end.
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

}  // namespace kit_test
