/*
 * Checks the text that FormatTraceLine makes, above all at the limit: the capacity counts the
 * terminating null, and a line that is cut still ends in a line feed.
 */
#include "common/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns variable arguments into the va_list that FormatTraceLine takes.
std::wstring Format(std::size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring line = ph::FormatTraceLine(capacity, format, args);
  va_end(args);
  return line;
}

TEST(TraceLine, FormatsWideStringsAndNumbersTheCrtWay) {
  EXPECT_EQ(Format(128, L"setDPI: Received DPI = %d\n", 144), L"setDPI: Received DPI = 144\n");
  EXPECT_EQ(Format(256, L"[DEBUG] 用户输入路径: %s\n", L"D:\\Apps"), L"[DEBUG] 用户输入路径: D:\\Apps\n");
  EXPECT_EQ(Format(128, L"Scale = %.2f\n", 1.5), L"Scale = 1.50\n");
}

TEST(TraceLine, LongLinesAreCutAndStillEndTheLine) {
  const std::wstring long_path(400, L'x');
  const std::wstring line = Format(256, L"[DEBUG] %s\n", long_path.c_str());
  // 256 less the terminator: 254 characters of text, then the line feed.
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.back(), L'\n');
  EXPECT_EQ(line.substr(0, 8), L"[DEBUG] ");
}

TEST(TraceLine, ALineThatExactlyFillsTheBufferIsKeptWhole) {
  const std::wstring text(9, L'a');  // 9 characters + line feed = 10 = capacity - 1
  EXPECT_EQ(Format(11, L"%s\n", text.c_str()), text + L"\n");
  // One less capacity leaves room for 9 characters, so the ninth letter gives way to the line
  // feed.
  EXPECT_EQ(Format(10, L"%s\n", text.c_str()), std::wstring(8, L'a') + L"\n");
}

}  // namespace
