#include "location/install_location.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "location_fixture.h"
#include "trace_capture.h"

namespace {

using Lines = std::vector<std::wstring>;

class RegistryInstallDirTest : public testing::Test {
 protected:
  ph_test::InstallDirValue m_value;
  ph_test::TraceCapture m_trace;
};

// The handle the process would be given next. A freed handle is given out again at once, so
// a key left open would keep its place and the next handle would differ.
HANDLE NextHandle() {
  const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  return event;
}

TEST_F(RegistryInstallDirTest, NoPathLeavesTheKeyOpen) {
  const DWORD number = 42;
  const std::vector<std::function<void()>> states = {
      [&] { m_value.SetText(L"D:\\Apps\\Tools"); },
      [&] { m_value.SetRaw(REG_DWORD, &number, sizeof(number)); },
      [&] { m_value.SetText(std::wstring(300, L'a')); },  // too long for the buffer
      [&] { m_value.RemoveValue(); },
      [&] { m_value.RemoveKey(); }};
  for (std::size_t i = 0; i < states.size(); ++i) {
    states[i]();
    const HANDLE next = NextHandle();
    ph::ReadRegistryInstallDir();
    EXPECT_EQ(NextHandle(), next) << "state " << i;
  }
}

TEST_F(RegistryInstallDirTest, MissingKeyIsTracedWithTheOpenStatus) {
  m_value.RemoveKey();
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n"});
}

TEST_F(RegistryInstallDirTest, MissingValueIsTracedWithTheQueryStatus) {
  m_value.SetText(L"x");
  m_value.RemoveValue();
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] RegQueryValueEx 失败，错误码: 2\n"});
}

TEST_F(RegistryInstallDirTest, TextValuesAreReadAsStored) {
  m_value.SetText(L"D:\\Apps\\Tools");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\Apps\\Tools");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: D:\\Apps\\Tools\n"});

  m_trace.Clear();
  m_value.SetText(L"%ProgramFiles%\\Pixelharbour", REG_EXPAND_SZ);  // not expanded
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"%ProgramFiles%\\Pixelharbour");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: %ProgramFiles%\\Pixelharbour\n"});

  m_trace.Clear();
  m_value.SetText(L"D:\\像素港湾");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\像素港湾");
}

TEST_F(RegistryInstallDirTest, EmptyValueIsTracedAsReadAndGivesNothing) {
  m_value.SetText(L"");
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] 从注册表读取到 InstallDir: \n"});
}

TEST_F(RegistryInstallDirTest, OtherTypesCountAsAbsentWithoutATrace) {
  const DWORD number = 42;
  m_value.SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  const wchar_t multi[] = L"D:\\Apps\0\0";
  m_value.SetRaw(REG_MULTI_SZ, multi, sizeof(multi));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(m_trace.Lines(), Lines{});
}

TEST_F(RegistryInstallDirTest, TextStopsAtTheFirstNull) {
  const wchar_t twoTexts[] = L"D:\\First\0D:\\Second";
  m_value.SetRaw(REG_SZ, twoTexts, sizeof(twoTexts));
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"D:\\First");
}

TEST_F(RegistryInstallDirTest, LongestValueIsReadWholeAndTracedCut) {
  // 259 characters and the null: the largest value that fits.
  const std::wstring longest = L"D:\\" + std::wstring(256, L'a');
  m_value.SetText(longest);
  EXPECT_EQ(ph::ReadRegistryInstallDir(), longest);
  ASSERT_EQ(m_trace.Lines().size(), 1u);
  const std::wstring lead = L"[DEBUG] 从注册表读取到 InstallDir: ";
  EXPECT_EQ(m_trace.Lines()[0], lead + longest.substr(0, 254 - lead.size()) + L"\n");
}

TEST_F(RegistryInstallDirTest, UnterminatedValuesNeverReadPastTheBuffer) {
  // 259 characters stored without their null: the zero-filled buffer ends the text.
  const std::wstring almost = L"D:\\" + std::wstring(256, L'b');
  m_value.SetRaw(REG_SZ, almost.data(), 518);
  EXPECT_EQ(ph::ReadRegistryInstallDir(), almost);

  // 520 bytes of characters and no null. Windows hands all of them over and the text stops at
  // the buffer's end (260 characters); Wine wants room for a null it adds and fails the query.
  m_trace.Clear();
  const std::wstring full = L"D:\\" + std::wstring(257, L'c');
  m_value.SetRaw(REG_SZ, full.data(), 520);
  const std::wstring read = ph::ReadRegistryInstallDir();
  ASSERT_EQ(m_trace.Lines().size(), 1u);
  if (read.empty()) {
    EXPECT_EQ(m_trace.Lines()[0], L"[DEBUG] RegQueryValueEx 失败，错误码: 234\n");
  } else {
    EXPECT_EQ(read, full);
  }
}

TEST_F(RegistryInstallDirTest, ValueLongerThanTheBufferIsAReadFailure) {
  m_value.SetText(L"D:\\" + std::wstring(257, L'c'));  // 522 bytes with the null
  EXPECT_EQ(ph::ReadRegistryInstallDir(), L"");
  EXPECT_EQ(m_trace.Lines(), Lines{L"[DEBUG] RegQueryValueEx 失败，错误码: 234\n"});  // ERROR_MORE_DATA
}

TEST_F(RegistryInstallDirTest, PrefillUsesProgramFilesUnlessTheStoredFolderIsSafe) {
  // Judged where it would be made (under Wine the user's own folder): refused, as on Windows.
  m_value.SetText(L"Apps\\Old");
  EXPECT_EQ(ph::PrefillInstallPath(), L"C:\\Program Files (x86)\\Pixelharbour");

  m_value.RemoveKey();
  // A 32-bit program in the 64-bit prefix gets the x86 Program Files folder.
  EXPECT_EQ(ph::PrefillInstallPath(), L"C:\\Program Files (x86)\\Pixelharbour");
}

}  // namespace
