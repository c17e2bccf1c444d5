// The parts of an RFC 3161 time stamp that date a signature, read from DER strictly: a TSTInfo's
// message imprint and time, and the few values of the token's signed attributes that bind the
// TSTInfo to its signature. Anything that is not well-formed DER of the expected shape is no
// time stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ph {

using DerBytes = std::vector<unsigned char>;

struct TimeStampInfo {
  std::string hashAlgorithm;  // the message imprint's algorithm, as a dotted OID
  DerBytes hashedMessage;
  // genTime in 100-nanosecond intervals since 1601-01-01 UTC (a FILETIME's scale), fractions of
  // seconds below that cut off.
  std::uint64_t genTime = 0;
};

// A DER TSTInfo (version 1, policy, messageImprint, serialNumber, genTime, optional rest).
std::optional<TimeStampInfo> ParseTimeStampInfo(const unsigned char* data, std::size_t size);

// A DER GeneralizedTime's contents ("YYYYMMDDHHMMSS[.f*]Z", no trailing zero in the fraction)
// on the FILETIME scale.
std::optional<std::uint64_t> ParseGeneralizedTime(const std::string& text);

// The dotted form of a DER OBJECT IDENTIFIER (tag and length included).
std::optional<std::string> ParseObjectIdentifier(const unsigned char* data, std::size_t size);

// The contents of a DER OCTET STRING (tag and length included).
std::optional<DerBytes> ParseOctetString(const unsigned char* data, std::size_t size);

// The name CryptHashCertificate2 knows a digest algorithm by and its length, for SHA-1 and
// SHA-2's 256, 384 and 512; nothing for any other OID.
struct DigestAlgorithm {
  const wchar_t* name;
  std::size_t length;
};
std::optional<DigestAlgorithm> DigestAlgorithmOf(const std::string& oid);

}  // namespace ph
