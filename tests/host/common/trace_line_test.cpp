#include "common/trace_line.h"

#include <gtest/gtest.h>

namespace {

TEST(FitTraceLine, KeepsLinesThatFitAndCutsLongerOnesToEndInALineFeed) {
  struct Case {
    std::wstring line;
    std::size_t capacity;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"abc\n", 5, L"abc\n"},        // exactly capacity - 1 characters
      {L"abcd\n", 5, L"abc\n"},       // one too many: cut, line feed kept
      {L"abcdefgh", 4, L"ab\n"},      // no line feed of its own: one is given
      {L"", 4, L""},
      {L"x\n", 1, L""},               // no room for anything but the null
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::FitTraceLine(c.line, c.capacity), c.expected) << c.capacity;
  }
}

}  // namespace
