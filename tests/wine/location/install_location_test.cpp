/*
 * Checks which folder an install ends up in, and that it is really created. Typed text comes
 * first: an absolute path is completed with the product folder and made, while empty or relative
 * text, or a folder that cannot be made, leads on to the registry's folder and then to the
 * default. The registry's folder is taken only if ordinary users cannot change it, which under
 * Wine means it is refused. Many tests compare the whole trace, so the order of the steps counts
 * too. They work on the real registry value and default folder, so they must not run side by side.
 */
#include "location/install_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_fixture.h"
#include "trace_capture.h"

namespace {

using Lines = std::vector<std::wstring>;
using ph_test::IsFolder;

// Written out here, so a changed default in the tested code fails these tests.
const std::wstring kDefault = L"C:\\Program Files\\Pixelharbour";

// Built anew for each test. The registry value and the default folder's presence are recorded
// before the test body changes either, and members are destroyed in reverse order, so the registry
// is restored last.
class ResolveInstallPathTest : public testing::Test {
 protected:
  ph_test::InstallDirValue m_value;
  ph_test::DefaultFolderGuard m_defaultFolder;
  ph_test::ScratchFolder m_scratch{ph_test::kLocationScratch};
  ph_test::TraceCapture m_trace;
};

// Status 2 is ERROR_FILE_NOT_FOUND: the key itself is missing.
TEST_F(ResolveInstallPathTest, EmptyEditWithoutRegistryCreatesTheDefaultFolder) {
  m_value.RemoveKey();
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n",
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

// Wine reports every folder as the user's own (it keeps no DACLs), as a folder that the user made
// is on Windows: the registry's folder is refused, and not even created.
std::wstring RefusedLine(const std::wstring& folder) {
  // Kept in one place because one test below checks that this line is absent; a differing copy
  // there would pass unnoticed.
  return L"[DEBUG] 注册表路径可被非管理员更改，不予采用: " + folder + L"\n";
}

TEST_F(ResolveInstallPathTest, EmptyEditRefusesARegistryFolderTheUserCanChange) {
  const std::wstring stored = m_scratch / L"Apps\\Tools";
  m_value.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  // The refusal has to come before any attempt to create the folder, so nothing may be left on
  // disk.
  EXPECT_FALSE(ph_test::Exists(stored));
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 从注册表读取到 InstallDir: " + stored + L"\n",
      RefusedLine(stored),
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

// The same kind of folder that is refused from the registry is accepted when typed. The text
// already ends in the product folder, so nothing is appended.
TEST_F(ResolveInstallPathTest, TypedFolderTheUserCanChangeIsTheUsersChoice) {
  const std::wstring stored = m_scratch / L"Apps\\Pixelharbour";
  m_value.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(stored), stored);
  EXPECT_TRUE(IsFolder(stored));
  for (const std::wstring& line : m_trace.Lines()) EXPECT_NE(line, RefusedLine(stored));
}

TEST_F(ResolveInstallPathTest, RelativeTextIsReplacedByTheRegistryOrDefaultFolder) {
  m_value.RemoveKey();
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps\\Pixelharbour"), kDefault);
  ASSERT_GE(m_trace.Lines().size(), 2u);
  EXPECT_EQ(m_trace.Lines()[1], L"[DEBUG] 用户输入的路径不是绝对路径: Apps\\Pixelharbour\n");

  // With a stored value the registry is consulted but its folder refused, so the result is the
  // default again.
  const std::wstring stored = m_scratch / L"Old";
  m_value.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps"), kDefault);
  EXPECT_FALSE(ph_test::Exists(stored));
}

TEST_F(ResolveInstallPathTest, TypedFoldersGetTheProductFolderAndAreCreated) {
  struct Case {
    std::wstring typed;
    std::wstring result;
  };
  // The product folder is appended unless the text already ends in it as a whole component, in any
  // letter case. A trailing backslash is not doubled, but it does hide the name before it, so the
  // fourth row gets the folder twice. A name that merely ends in the product's name does not
  // count.
  const Case cases[] = {
      {m_scratch / L"Apps", m_scratch / L"Apps\\Pixelharbour"},
      {m_scratch / L"Apps2\\", m_scratch / L"Apps2\\Pixelharbour"},
      {m_scratch / L"Apps3\\PIXELHARBOUR", m_scratch / L"Apps3\\PIXELHARBOUR"},
      {m_scratch / L"Pixelharbour\\", m_scratch / L"Pixelharbour\\Pixelharbour"},
      {m_scratch / L"MyPixelharbour", m_scratch / L"MyPixelharbour\\Pixelharbour"},
  };
  for (const Case& c : cases) {
    // Without this, the last line could be left over from the row before.
    m_trace.Clear();
    EXPECT_EQ(ph::ResolveInstallPath(c.typed), c.result);
    EXPECT_TRUE(IsFolder(c.result));
    ASSERT_FALSE(m_trace.Lines().empty());
    EXPECT_EQ(m_trace.Lines().back(), L"[DEBUG] 目录创建成功: " + c.result + L"\n");
  }
}

TEST_F(ResolveInstallPathTest, ExistingFileIsAcceptedAsTheFolder) {
  const std::wstring file = m_scratch / L"Pixelharbour";
  // CREATE_NEW fails if the name is taken, so the test depends on an empty scratch folder.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  // The scratch path plus the product folder is exactly the file's path, so creation meets an
  // existing name, and the path is still returned.
  EXPECT_EQ(ph::ResolveInstallPath(m_scratch.Path()), file);
}

// Relies on there being no drive Q:. Status 3 is ERROR_PATH_NOT_FOUND. After a failed creation the
// default folder is made without the usual attempt and success lines, so the trace ends with the
// fallback.
TEST_F(ResolveInstallPathTest, MissingDriveWithoutRegistryFallsBackToTheDefault) {
  m_value.RemoveKey();
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\Apps"), kDefault);
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: Q:\\Apps\n",
      L"[DEBUG] 用户路径补充后: Q:\\Apps\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: Q:\\Apps\\Pixelharbour\n",
      L"[DEBUG] 创建目录失败: Q:\\Apps\\Pixelharbour, 错误码: 3\n",
      L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n",
      L"[DEBUG] 无注册表路径，使用默认路径: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

// The drive root already ends in a backslash, so the completed path has just one. A refused
// registry folder is then reported by the same last line as a missing one.
TEST_F(ResolveInstallPathTest, MissingDriveFallsBackPastARefusedRegistryFolder) {
  const std::wstring stored = m_scratch / L"Earlier";
  m_value.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\"), kDefault);
  EXPECT_FALSE(ph_test::Exists(stored));
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: Q:\\\n",
      L"[DEBUG] 用户路径补充后: Q:\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: Q:\\Pixelharbour\n",
      L"[DEBUG] 创建目录失败: Q:\\Pixelharbour, 错误码: 3\n",
      L"[DEBUG] 从注册表读取到 InstallDir: " + stored + L"\n",
      RefusedLine(stored),
      L"[DEBUG] 无注册表路径，使用默认路径: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

// A folder on no existing drive has nothing to be judged by.
TEST_F(ResolveInstallPathTest, RegistryFolderOnAMissingDriveIsRefused) {
  m_value.SetText(L"Q:\\Old");
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 从注册表读取到 InstallDir: Q:\\Old\n",
      RefusedLine(L"Q:\\Old"),
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

// Nothing is traced for the wrong type, so the default follows the input line directly.
TEST_F(ResolveInstallPathTest, RegistryValueOfAnotherTypeIsIgnored) {
  const DWORD number = 7;
  m_value.SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(m_trace.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, ExpandableRegistryTextIsJudgedWithItsPercentSigns) {
  m_value.SetText(L"%ProgramFiles%\\Pixelharbour", REG_EXPAND_SZ);
  // Registry text gets no relative test: unexpanded, it names a folder below the current one,
  // and that one (the user's, under Wine) decides.
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(m_scratch.Path().c_str()));
  const std::wstring result = ph::ResolveInstallPath(L"");
  // The current directory belongs to the whole process, and Windows will not remove a folder while
  // it is current, so it is put back before the checks and the scratch cleanup.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(result, kDefault);
  EXPECT_FALSE(ph_test::Exists(m_scratch / L"%ProgramFiles%\\Pixelharbour"));
  ASSERT_GE(m_trace.Lines().size(), 3u);
  EXPECT_EQ(m_trace.Lines()[2], RefusedLine(L"%ProgramFiles%\\Pixelharbour"));
}

TEST_F(ResolveInstallPathTest, OverLongTypedFolderIsRefusedAndItsLinesAreCut) {
  m_value.RemoveKey();
  std::wstring typed = m_scratch / L"";
  // The scratch path must be shorter than 255 characters, or the unsigned subtraction wraps
  // around. With a backslash and the 12-letter product folder the path comes to 268, past MAX_PATH
  // (260), so it cannot be created.
  typed += std::wstring(255 - typed.size(), L'L');  // the edit's longest text
  EXPECT_EQ(ph::ResolveInstallPath(typed), kDefault);
  ASSERT_GE(m_trace.Lines().size(), 4u);
  for (const std::wstring& line : m_trace.Lines()) {
    EXPECT_LE(line.size(), 255u);
    EXPECT_EQ(line.back(), L'\n');
  }
  // Index 3 follows the input, completed path and attempt lines. The path alone overfills the 255
  // characters, so the error code is cut off while the newline is kept.
  const std::wstring failed = m_trace.Lines()[3];
  EXPECT_EQ(failed.rfind(L"[DEBUG] 创建目录失败: " + m_scratch.Path(), 0), 0u);
  EXPECT_EQ(failed.size(), 255u);
  EXPECT_FALSE(ph_test::Exists(typed));
}

}  // namespace
