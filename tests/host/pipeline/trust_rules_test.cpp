#include "pipeline/trust_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace ph {
namespace {

TEST(RecordCovers, NeedsTheSameAddressAndSize) {
  VerifiedDownload record;
  record.address = L"https://h/dl/setup.exe";
  record.size = 1000;
  EXPECT_TRUE(RecordCovers(record, L"https://h/dl/setup.exe", 1000));
  EXPECT_FALSE(RecordCovers(record, L"https://h/dl/setup.exe", 999));
  EXPECT_FALSE(RecordCovers(record, L"https://h/dl/other/setup.exe", 1000));
  EXPECT_FALSE(RecordCovers(record, L"https://H/dl/setup.exe", 1000));
  EXPECT_FALSE(RecordCovers(VerifiedDownload{}, L"", 0));
}

TEST(RevocationFrom, RefusesOnlyARevokedCertificate) {
  const struct {
    std::uint32_t status;
    Revocation revocation;
    std::uint32_t rest;
  } cases[] = {
      {0x00000000, Revocation::kNotRevoked, 0},
      {0x00000004, Revocation::kRevoked, 0},
      // Windows reports both bits when the CRL cannot be had, Wine the second alone.
      {0x01000040, Revocation::kUnknown, 0},
      {0x01000000, Revocation::kUnknown, 0},
      {0x00000040, Revocation::kUnknown, 0},
      {0x01000044, Revocation::kRevoked, 0},  // one certificate revoked, another unanswered
      {0x00000020, Revocation::kNotRevoked, 0x20},  // untrusted root: refused for that
      {0x01000021, Revocation::kUnknown, 0x21},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RevocationFrom(c.status), c.revocation) << std::hex << c.status;
    EXPECT_EQ(WithoutRevocation(c.status), c.rest) << std::hex << c.status;
  }
}

TEST(MeetsDigest, NeedsTheNamedDigestOnly) {
  Sha256Digest named = {};
  named[0] = 1;
  Sha256Digest other = named;
  other[31] = 1;
  EXPECT_TRUE(MeetsDigest(std::nullopt, std::nullopt));
  EXPECT_TRUE(MeetsDigest(std::nullopt, other));
  EXPECT_TRUE(MeetsDigest(named, named));
  EXPECT_FALSE(MeetsDigest(named, other));
  EXPECT_FALSE(MeetsDigest(named, std::nullopt));  // the file could not be read
}

}  // namespace
}  // namespace ph
