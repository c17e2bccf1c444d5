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

}  // namespace
}  // namespace ph
