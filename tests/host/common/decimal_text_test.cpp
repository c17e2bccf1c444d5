/*
 * Compares DecimalText with std::to_wstring or literal digits for signed and unsigned integers,
 * including zero, negatives and the ends of the ranges.
 */
#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The same text as std::to_wstring, which the helper replaces.
TEST(DecimalText, WritesWhatToWstringWrites) {
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, and the
  // list needs one type.
  for (const int value : {0, 7, 10, 42, 100, 150, 200, -1, -5, -2147483647 - 1,
                          std::numeric_limits<int>::max()}) {
    EXPECT_EQ(ph::DecimalText(value), std::to_wstring(value)) << value;
  }
  EXPECT_EQ(ph::DecimalText(std::int32_t{-183}), L"-183");
  EXPECT_EQ(ph::DecimalText(std::numeric_limits<std::uint32_t>::max()), L"4294967295");
  EXPECT_EQ(ph::DecimalText(std::numeric_limits<std::int64_t>::min()),
            std::to_wstring(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(ph::DecimalText(std::numeric_limits<std::uint64_t>::max()),
            L"18446744073709551615");
}

}  // namespace
