#include "location/install_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_fixture.h"
#include "trace_capture.h"

namespace {

using Lines = std::vector<std::wstring>;

class RegistryInstallDirTest : public testing::Test {
 protected:
  ph_test::InstallDirValue value_;
  ph_test::TraceCapture trace_;
};

TEST_F(RegistryInstallDirTest, MissingKeyIsTracedWithTheOpenStatus) {
  value_.RemoveKey();
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n"});
}

TEST_F(RegistryInstallDirTest, MissingValueIsTracedWithTheQueryStatus) {
  value_.SetText(L"x");
  value_.RemoveValue();
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] RegQueryValueEx 失败，错误码: 2\n"});
}

TEST_F(RegistryInstallDirTest, TextValuesAreReadAsStored) {
  value_.SetText(L"D:\\Apps\\Tools");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\Apps\\Tools");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: D:\\Apps\\Tools\n"});

  trace_.Clear();
  value_.SetText(L"%ProgramFiles%\\Pixelharbour", REG_EXPAND_SZ);  // not expanded
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"%ProgramFiles%\\Pixelharbour");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: %ProgramFiles%\\Pixelharbour\n"});

  trace_.Clear();
  value_.SetText(L"D:\\像素港湾");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\像素港湾");
}

TEST_F(RegistryInstallDirTest, EmptyValueIsTracedAsReadAndGivesNothing) {
  value_.SetText(L"");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: \n"});
}

TEST_F(RegistryInstallDirTest, OtherTypesCountAsAbsentWithoutATrace) {
  const DWORD number = 42;
  value_.SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  const wchar_t multi[] = L"D:\\Apps\0\0";
  value_.SetRaw(REG_MULTI_SZ, multi, sizeof(multi));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(trace_.Lines(), Lines{});
}

TEST_F(RegistryInstallDirTest, TextStopsAtTheFirstNull) {
  const wchar_t twoTexts[] = L"D:\\First\0D:\\Second";
  value_.SetRaw(REG_SZ, twoTexts, sizeof(twoTexts));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\First");
}

TEST_F(RegistryInstallDirTest, FullBufferWithAndWithoutTerminator) {
  // 259 characters and the null: the largest value that fits.
  const std::wstring longest = L"D:\\" + std::wstring(256, L'a');
  value_.SetText(longest);
  EXPECT_EQ(ph::ReadRegistryInstallDir(), longest);

  // 520 bytes of characters with no terminator: all 260 are taken, nothing past the buffer.
  const std::wstring unterminated = L"D:\\" + std::wstring(257, L'b');
  value_.SetRaw(REG_SZ, unterminated.data(), 520);
  EXPECT_EQ(ph::ReadRegistryInstallDir(), unterminated);

  // The read line is cut to the trace buffer and still ends the line.
  ASSERT_FALSE(trace_.Lines().empty());
  EXPECT_EQ(trace_.Lines().back().size(), 255u);
  EXPECT_EQ(trace_.Lines().back().back(), L'\n');
}

TEST_F(RegistryInstallDirTest, ValueLongerThanTheBufferIsAReadFailure) {
  value_.SetText(L"D:\\" + std::wstring(257, L'c'));  // 522 bytes with the null
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(trace_.Lines(), Lines{L"[DEBUG] RegQueryValueEx 失败，错误码: 234\n"});  // ERROR_MORE_DATA
}

TEST_F(RegistryInstallDirTest, PrefillUsesTheStoredValueElseProgramFiles) {
  value_.SetText(L"Apps\\Old");  // as stored: no relative test, no product folder
  EXPECT_EQ(ph::PrefillInstallPath(), L"Apps\\Old");

  value_.RemoveKey();
  // A 32-bit program in the 64-bit prefix gets the x86 Program Files folder.
  EXPECT_EQ(ph::PrefillInstallPath(), L"C:\\Program Files (x86)\\Pixelharbour");
}

}  // namespace
