/*
 * Checks how TraceLine builds a line from a lead, then a path, an error code or both, and a line
 * feed. Lines are held to 255 characters, and the cut takes text from the end but keeps the line
 * feed.
 */
#include "location/location_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocationTrace, ComposesTheThreeShapesOfLine) {
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kUserPath, L"D:\\Apps"), L"[DEBUG] 用户输入路径: D:\\Apps\n");
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kRegOpenFailed, 2), L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n");
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kCreateFailed, L"Q:\\Pixelharbour", 3),
            L"[DEBUG] 创建目录失败: Q:\\Pixelharbour, 错误码: 3\n");
  // An empty registry value is traced with nothing after the colon.
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kRegRead, L""), L"[DEBUG] 从注册表读取到 InstallDir: \n");
}

TEST(LocationTrace, CodesAreSignedAsPercentDShowsThem) {
  // 0x80070005 is 2147942405 unsigned; minus 4294967296 that is -2147024891.
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kRegQueryFailed, static_cast<std::int32_t>(0x80070005u)),
            L"[DEBUG] RegQueryValueEx 失败，错误码: -2147024891\n");
}

TEST(LocationTrace, LongLinesAreCutToTheBufferAndKeepTheLineFeed) {
  const std::wstring lead = ph::trace_lead::kTryCreate;
  const std::wstring fits(255 - lead.size() - 1, L'x');  // exactly fills 255 characters
  EXPECT_EQ(ph::TraceLine(ph::trace_lead::kTryCreate, fits), lead + fits + L"\n");

  // One character too many: the "y" is dropped, so the result equals the line that just fitted.
  const std::wstring longer = fits + L"y";
  const std::wstring cut = ph::TraceLine(ph::trace_lead::kTryCreate, longer);
  ASSERT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut, lead + fits + L"\n");

  // The error code goes first when the path fills the line.
  const std::wstring withCode = ph::TraceLine(ph::trace_lead::kCreateFailed, std::wstring(300, L'p'), 206);
  ASSERT_EQ(withCode.size(), 255u);
  EXPECT_EQ(withCode.back(), L'\n');
  EXPECT_EQ(withCode.find(L"错误码"), std::wstring::npos);
}

}  // namespace
