/*
 * Tests the reading of DER-encoded time-stamp data: the TSTInfo as a whole, then the time, object
 * identifier and octet string forms it is built from, and the digest algorithm lookup. The samples
 * are hex text turned into bytes by Hex. The malformed ones are derived from one valid TSTInfo, so
 * that a refusal can be traced to a small change. Failure is an empty optional throughout.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pipeline/time_stamp_info.h"

namespace ph {
namespace {

// Takes two digits per byte and ignores a lone last digit. Writing the condition as i + 1 < size()
// also keeps an empty string from wrapping the unsigned size.
DerBytes Hex(const std::string& hex) {
  DerBytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// FILETIME counts units of 100 ns, so a second has ten million of them.
constexpr std::uint64_t kSecond = 10000000;
// 2025-06-19 09:59:34 UTC on the FILETIME scale.
constexpr std::uint64_t kGenTime = 133948007740000000ULL;

// A TSTInfo as osslsigncode's time-stamp authority makes it: policy 1.2.3.4.1, a SHA-256
// imprint, a nine-byte serial, genTime, then accuracy, ordering and nonce.
const std::string kImprint = "d3218a5129bdd5024a007bc1fd07e74830154b551d09babeb40b1f194666cc03";
// The fields take 3 + 6 + 51 + 11 + 17 + 12 + 11 = 111 bytes. The serial's leading 00 is required,
// since b2 has its high bit set and would otherwise make the number negative.
const std::string kBody =
    "020101"                              // version 1
    "06042a030401"                        // policy
    "3031300d0609608648016503040201050004" "20" + kImprint +  // messageImprint
    "020900b264ba8f2e4fe57f"              // serialNumber
    "180f32303235303631393039353933345a"  // genTime 20250619095934Z
    "300a020101800201f4810164"            // accuracy
    "020900972498c099eda0c0";             // nonce
// 30 is the SEQUENCE tag and 6f the length, 111, which has to change whenever the body's size
// does.
const std::string kInfo = "306f" + kBody;

// The bytes are gone when this returns, so the result must own its hashedMessage and not point
// into the input.
std::optional<TimeStampInfo> Parse(const std::string& hex) {
  const DerBytes bytes = Hex(hex);
  return ParseTimeStampInfo(bytes.data(), bytes.size());
}

TEST(ParseTimeStampInfo, ReadsTheImprintAndTheTime) {
  const std::optional<TimeStampInfo> info = Parse(kInfo);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->hashAlgorithm, "2.16.840.1.101.3.4.2.1");
  EXPECT_EQ(info->hashedMessage, Hex(kImprint));
  EXPECT_EQ(info->genTime, kGenTime);
  // Only what genTime needs: the optional fields after it may be absent.
  const std::string upToTime = kBody.substr(0, kBody.find("300a020101"));
  // Without accuracy and nonce, 111 - 12 - 11 = 88 bytes remain, hence the length 58.
  const std::optional<TimeStampInfo> bare = Parse("3058" + upToTime);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->genTime, kGenTime);
}

TEST(ParseTimeStampInfo, AnyTruncationIsNoTimeStamp) {
  // Two hex digits are one byte, so this tries each size from 0 to 112 of the 113 bytes.
  for (std::size_t size = 0; size < kInfo.size(); size += 2) {
    EXPECT_FALSE(Parse(kInfo.substr(0, size))) << size / 2 << " bytes";
  }
}

TEST(ParseTimeStampInfo, MalformedOrMisshapenIsNoTimeStamp) {
  // Changes the first match only, which matters for 020101: it occurs again inside accuracy. Text
  // that is not found makes replace throw, so a case cannot pass by testing an unchanged body.
  // Each replacement below is as long as what it replaces, which keeps the outer length 6f right.
  const auto replaced = [](const std::string& what, const std::string& with) {
    std::string body = kBody;
    body.replace(body.find(what), what.size(), with);
    return body;
  };
  const struct {
    const char* name;
    std::string hex;
  } cases[] = {
      {"a byte after the TSTInfo", kInfo + "00"},
      {"a length longer than the data", "3070" + kBody},
      {"a length shorter than its contents", "306e" + kBody},
      {"a long-form length for a short one", "30816f" + kBody},
      {"a long-form length with a leading zero", "3082006f" + kBody},
      {"an indefinite length", "3080" + kBody + "0000"},
      {"a five-byte length", "30850000006f" + kBody},
      {"a SET for the SEQUENCE", "316f" + kBody},
      {"version 2", "306f" + replaced("020101", "020102")},
      {"the version as an OCTET STRING", "306f" + replaced("020101", "040101")},
      {"the policy as a NULL", "306f" + replaced("06042a030401", "05042a030401")},
      {"a padded policy arc", "306f" + replaced("06042a030401", "06042a038001")},
      {"imprint parameters other than NULL", "306f" + replaced("0500", "0101")},
      {"the hash as a BIT STRING", "306f" + replaced("0420" + kImprint, "0320" + kImprint)},
      {"a padded serial number", "306f" + replaced("020900b2", "02090000")},
      {"genTime as a UTCTime", "306f" + replaced("180f3230", "170f3230")},
      {"genTime in local time", "306f" + replaced("39333" "45a", "393334" "20")},
      {"the 31st of June", "306f" + replaced("303631393039", "303633313039")},
  };
  for (const auto& c : cases) EXPECT_FALSE(Parse(c.hex)) << c.name;
}

// The fraction is scaled to 100 ns units, so .123 adds 1230000. The scale starts at 1601, which
// makes its first second 0 and the second before it unrepresentable. Leap years follow the
// Gregorian rule: February 29 exists in 2024 but not in 2025 or 2100. A seconds value of 60 is
// refused too.
TEST(ParseGeneralizedTime, ReadsUtcWithFractionsOfSeconds) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> time;
  } cases[] = {
      {"20250619095934Z", kGenTime},
      {"20250619095934.5Z", kGenTime + kSecond / 2},
      {"20250619095934.123Z", kGenTime + 1230000},
      // Below 100 ns the fraction is cut off.
      {"20250619095934.123456789Z", kGenTime + 1234567},
      {"16010101000000Z", 0},
      {"20240229235959Z", 133537247990000000ULL},
      {"20250619095934.50Z", std::nullopt},  // DER drops trailing zeros
      {"20250619095934.Z", std::nullopt},
      {"20250619095934,5Z", std::nullopt},
      {"20250619095934.5aZ", std::nullopt},
      {"20250619095934", std::nullopt},
      {"20250619095934+0800", std::nullopt},
      {"202506190959Z", std::nullopt},
      {"2025061909593Z", std::nullopt},
      {"20250229000000Z", std::nullopt},
      {"21000229000000Z", std::nullopt},
      {"20251301000000Z", std::nullopt},
      {"20250600000000Z", std::nullopt},
      {"20250619240000Z", std::nullopt},
      {"20250619096000Z", std::nullopt},
      {"20250619095960Z", std::nullopt},
      {"16001231235959Z", std::nullopt},
      {"2025o619095934Z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseGeneralizedTime(c.text), c.time) << c.text;
}

// The first encoded number packs two arcs as 40 * first + second: 2a is 42, giving 1.2. It may
// itself span bytes: 88 37 is 8 * 128 + 55 = 1079, and 1079 - 80 gives 2.999. The last case
// carries ten groups of seven bits, 70 in all.
TEST(ParseObjectIdentifier, DottedFormOfMinimalArcs) {
  const struct {
    const char* hex;
    std::optional<std::string> oid;
  } cases[] = {
      {"0609608648016503040201", "2.16.840.1.101.3.4.2.1"},
      {"06052b0e03021a", "1.3.14.3.2.26"},
      {"06092a864886f70d010703", "1.2.840.113549.1.7.3"},
      {"06028837", "2.999"},
      {"0603000102", "0.0.1.2"},
      {"0600", std::nullopt},
      {"06022a86", std::nullopt},    // the last arc goes on
      {"06032a8001", std::nullopt},  // a padded arc
      {"06042a0301", std::nullopt},  // longer than the data
      {"06022a0300", std::nullopt},  // a byte after it
      {"04022a03", std::nullopt},
      {"060b2affffffffffffffffff7f", std::nullopt},  // an arc beyond 64 bits
  };
  for (const auto& c : cases) {
    const DerBytes bytes = Hex(c.hex);
    EXPECT_EQ(ParseObjectIdentifier(bytes.data(), bytes.size()), c.oid) << c.hex;
  }
}

// The input must be one OCTET STRING and nothing more. 0400 yields an empty value, which is a
// success and distinct from no value.
TEST(ParseOctetString, ContentsOfOneOctetString) {
  const struct {
    const char* hex;
    std::optional<DerBytes> value;
  } cases[] = {
      {"0403010203", Hex("010203")},
      {"0400", DerBytes()},
      {"0303010203", std::nullopt},
      {"040301020304", std::nullopt},
      {"04040102", std::nullopt},
  };
  for (const auto& c : cases) {
    const DerBytes bytes = Hex(c.hex);
    EXPECT_EQ(ParseOctetString(bytes.data(), bytes.size()), c.value) << c.hex;
  }
}

TEST(DigestAlgorithmOf, KnowsTheShaFamilyOnly) {
  const struct {
    const char* oid;
    const wchar_t* name;
    std::size_t length;
  } cases[] = {
      {"1.3.14.3.2.26", L"SHA1", 20},
      {"2.16.840.1.101.3.4.2.1", L"SHA256", 32},
      {"2.16.840.1.101.3.4.2.2", L"SHA384", 48},
      {"2.16.840.1.101.3.4.2.3", L"SHA512", 64},
  };
  for (const auto& c : cases) {
    const std::optional<DigestAlgorithm> algorithm = DigestAlgorithmOf(c.oid);
    // Stops the test here, because the next lines dereference the optional.
    ASSERT_TRUE(algorithm) << c.oid;
    // Wrapping the name compares the text; two character pointers would be compared by address.
    EXPECT_EQ(std::wstring(algorithm->name), c.name);
    EXPECT_EQ(algorithm->length, c.length);
  }
  EXPECT_FALSE(DigestAlgorithmOf("1.2.840.113549.2.5"));  // MD5
  // A known identifier with one more arc must not match by its beginning.
  EXPECT_FALSE(DigestAlgorithmOf("2.16.840.1.101.3.4.2.1.0"));
}

}  // namespace
}  // namespace ph
