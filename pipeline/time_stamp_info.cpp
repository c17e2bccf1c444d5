/*
 * Parses the DER of a time stamp's TSTInfo into a digest algorithm, a hashed message and a time,
 * and reads single OBJECT IDENTIFIER and OCTET STRING elements for the token check. Structure is
 * walked with DerReader: Read hands out a reader on an element's contents and moves the outer
 * reader past it, so nesting becomes a reader per level. Readers only point into the caller's
 * bytes, while the results are copies. Malformed input gives an empty optional, not a partial
 * result.
 */
#include "pipeline/time_stamp_info.h"

namespace ph {

namespace {

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kNull = 0x05;
constexpr unsigned char kObjectIdentifier = 0x06;
constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kGeneralizedTime = 0x18;

// Reads DER elements one after another: single-byte tags, definite lengths in their shortest
// form, and no element running past its parent's end.
class DerReader {
 public:
  DerReader() = default;
  DerReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

  bool AtEnd() const { return m_size == 0; }
  // Only peeks, and is false at the end of the data, so Read can rely on it for the first bounds
  // check.
  bool Next(unsigned char tag) const { return m_size > 0 && m_data[0] == tag; }

  // The next element, which must carry the tag; its contents go to `contents`.
  bool Read(unsigned char tag, DerReader& contents) {
    if (!Next(tag) || m_size < 2) return false;
    std::size_t at = 1;
    std::size_t length = m_data[at++];
    if (length & 0x80) {
      const std::size_t count = length & 0x7f;
      // 0x80 is BER's indefinite length; more than four bytes cannot fit a 32-bit size.
      if (count == 0 || count > 4 || m_size - at < count || m_data[at] == 0) return false;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | m_data[at++];
      // Lengths below 128 must use the short form: 81 7F is refused, while 82 01 00 is accepted as
      // 256.
      if (length < 0x80) return false;
    }
    // Comparing with what remains avoids an overflow that at + length could cause. Up to here the
    // reader has not moved, so a failed Read leaves it where it was.
    if (m_size - at < length) return false;
    contents = DerReader(m_data + at, length);
    // For 04 03 AA BB CC 05 00, at is 2 and length is 3: contents covers AA BB CC, and the reader
    // goes on at 05 00.
    m_data += at + length;
    m_size -= at + length;
    return true;
  }

  const unsigned char* Data() const { return m_data; }
  std::size_t Size() const { return m_size; }

 private:
  const unsigned char* m_data = nullptr;
  std::size_t m_size = 0;
};

// A DER INTEGER's contents: at least one byte, no redundant leading byte.
bool IsMinimalInteger(const DerReader& value) {
  const unsigned char* const bytes = value.Data();
  if (value.Size() == 0) return false;
  if (value.Size() == 1) return true;
  // 00 7F is refused because 7F alone means the same, but 00 80 needs its zero to stay positive.
  // Likewise FF 80 is refused and FF 7F is accepted.
  return !(bytes[0] == 0x00 && !(bytes[1] & 0x80)) && !(bytes[0] == 0xff && (bytes[1] & 0x80));
}

std::optional<std::string> DottedObjectIdentifier(const DerReader& value) {
  const unsigned char* const bytes = value.Data();
  const std::size_t size = value.Size();
  // A set high bit says that the arc continues, so a last byte carrying it means a truncated arc.
  if (size == 0 || (bytes[size - 1] & 0x80)) return std::nullopt;
  std::string dotted;
  std::uint64_t arc = 0;
  bool first = true;
  for (std::size_t i = 0; i < size; ++i) {
    if (arc == 0 && bytes[i] == 0x80) return std::nullopt;  // a padded arc
    // With the top eight bits clear, the shift by seven cannot lose any.
    if (arc >> 56) return std::nullopt;
    // Each byte adds seven bits: 86 48 gives 6 * 128 + 72 = 840.
    arc = (arc << 7) | (bytes[i] & 0x7f);
    if (bytes[i] & 0x80) continue;
    if (first) {
      // The first number packs two arcs as top * 40 + second. 42 gives 1.2 and 96 gives 2.16; from
      // 80 on top is 2, since only there may the second arc exceed 39.
      const std::uint64_t top = arc < 80 ? arc / 40 : 2;
      dotted = std::to_string(top) + "." + std::to_string(arc - top * 40);
      first = false;
    } else {
      dotted += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return dotted;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, as it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the date.
std::uint64_t DaysSince1601(unsigned year, unsigned month, unsigned day) {
  // The first day gives 0, and 1601-02-01 gives 31 + 1 - 1 = 31. The unsigned result relies on the
  // caller refusing earlier years and day 0.
  std::uint64_t days = 0;
  for (unsigned y = 1601; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  for (unsigned m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

}  // namespace

// Accepts YYYYMMDDHHMMSS, an optional fraction and Z, and returns 100 ns ticks since 1601, the
// scale of FILETIME.
std::optional<std::uint64_t> ParseGeneralizedTime(const std::string& text) {
  if (text.size() < 15 || text.back() != 'Z') return std::nullopt;
  for (std::size_t i = 0; i < 14; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  // Does no checks of its own; the loop above has proved all 14 characters to be digits.
  const auto number = [&](std::size_t at, std::size_t digits) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const unsigned year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const unsigned hour = number(8, 2), minute = number(10, 2), second = number(12, 2);
  // The month tests stand before DaysInMonth so that short-circuiting keeps a bad month away from
  // its table.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::uint64_t fraction = 0;  // in 100 ns
  if (text.size() > 15) {
    // ".f+" before the Z, its last digit not 0.
    const std::size_t end = text.size() - 1;
    if (text[14] != '.' || end - 15 < 1 || text[end - 1] == '0') return std::nullopt;
    // The first decimal is worth 1000000 ticks, so .5 gives 5000000. After seven digits scale is
    // 0: further ones are still checked but add nothing.
    std::uint64_t scale = 1000000;
    for (std::size_t i = 15; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  // 16010102000001.5Z gives 86401 seconds, hence 864010000000 + 5000000 ticks. Four-digit years
  // keep the result well within 64 bits.
  const std::uint64_t seconds =
      DaysSince1601(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return seconds * 10000000 + fraction;
}

std::optional<std::string> ParseObjectIdentifier(const unsigned char* data, std::size_t size) {
  DerReader reader(data, size), value;
  // Bytes left after the element make the input invalid, not just longer than needed.
  if (!reader.Read(kObjectIdentifier, value) || !reader.AtEnd()) return std::nullopt;
  return DottedObjectIdentifier(value);
}

std::optional<DerBytes> ParseOctetString(const unsigned char* data, std::size_t size) {
  DerReader reader(data, size), value;
  if (!reader.Read(kOctetString, value) || !reader.AtEnd()) return std::nullopt;
  return DerBytes(value.Data(), value.Data() + value.Size());
}

std::optional<TimeStampInfo> ParseTimeStampInfo(const unsigned char* data, std::size_t size) {
  DerReader whole(data, size), info;
  if (!whole.Read(kSequence, info) || !whole.AtEnd()) return std::nullopt;

  DerReader version, policy, imprint, serial, genTime;
  if (!info.Read(kInteger, version) || version.Size() != 1 || version.Data()[0] != 1) {
    return std::nullopt;
  }
  // The policy only has to be well formed; its value is neither compared nor returned.
  if (!info.Read(kObjectIdentifier, policy) || !DottedObjectIdentifier(policy)) {
    return std::nullopt;
  }
  if (!info.Read(kSequence, imprint)) return std::nullopt;
  DerReader algorithm, algorithmOid, parameters, hashed;
  if (!imprint.Read(kSequence, algorithm) || !algorithm.Read(kObjectIdentifier, algorithmOid)) {
    return std::nullopt;
  }
  // The digest algorithms' parameters are absent or NULL.
  if (!algorithm.AtEnd() && (!algorithm.Read(kNull, parameters) || parameters.Size() != 0)) {
    return std::nullopt;
  }
  if (!algorithm.AtEnd() || !imprint.Read(kOctetString, hashed) || !imprint.AtEnd()) {
    return std::nullopt;
  }
  if (!info.Read(kInteger, serial) || !IsMinimalInteger(serial)) return std::nullopt;
  if (!info.Read(kGeneralizedTime, genTime)) return std::nullopt;
  // accuracy, ordering, nonce, tsa and extensions may follow; the time stamp's use needs none.

  TimeStampInfo result;
  const std::optional<std::string> oid = DottedObjectIdentifier(algorithmOid);
  const std::optional<std::uint64_t> time = ParseGeneralizedTime(
      std::string(reinterpret_cast<const char*>(genTime.Data()), genTime.Size()));
  if (!oid || !time || hashed.Size() == 0) return std::nullopt;
  result.hashAlgorithm = *oid;
  // The length is not matched to the algorithm here. CheckedTimeStampTime compares whole vectors,
  // so a hash of the wrong length fails there.
  result.hashedMessage.assign(hashed.Data(), hashed.Data() + hashed.Size());
  result.genTime = *time;
  return result;
}

// Pairs each accepted OID with the name Crypt32 is given and the digest length in bytes. An OID
// not listed gives nothing, which makes Digest fail and the time stamp with it.
std::optional<DigestAlgorithm> DigestAlgorithmOf(const std::string& oid) {
  static const struct {
    const char* oid;
    DigestAlgorithm algorithm;
  } kKnown[] = {
      {"1.3.14.3.2.26", {L"SHA1", 20}},
      {"2.16.840.1.101.3.4.2.1", {L"SHA256", 32}},
      {"2.16.840.1.101.3.4.2.2", {L"SHA384", 48}},
      {"2.16.840.1.101.3.4.2.3", {L"SHA512", 64}},
  };
  for (const auto& known : kKnown) {
    if (oid == known.oid) return known.algorithm;
  }
  return std::nullopt;
}

}  // namespace ph
