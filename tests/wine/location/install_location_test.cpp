#include "location/install_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_fixture.h"
#include "trace_capture.h"

namespace {

using Lines = std::vector<std::wstring>;
using ph_test::IsFolder;

const std::wstring kDefault = L"C:\\Program Files\\Pixelharbour";

class ResolveInstallPathTest : public testing::Test {
 protected:
  ph_test::InstallDirValue value_;
  ph_test::DefaultFolderGuard defaultFolder_;
  ph_test::ScratchFolder scratch_;
  ph_test::TraceCapture trace_;
};

TEST_F(ResolveInstallPathTest, EmptyEditWithoutRegistryCreatesTheDefaultFolder) {
  value_.RemoveKey();
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] RegOpenKeyEx 失败，错误码: 2\n",
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(trace_.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, EmptyEditUsesTheRegistryFolderExactly) {
  const std::wstring stored = scratch_ / L"Apps\\Tools";
  value_.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L""), stored);
  EXPECT_TRUE(IsFolder(stored));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 从注册表读取到 InstallDir: " + stored + L"\n",
      L"[DEBUG] 使用注册表路径: " + stored + L"\n",
      L"[DEBUG] 尝试创建目录: " + stored + L"\n",
      L"[DEBUG] 目录创建成功: " + stored + L"\n",
  };
  EXPECT_EQ(trace_.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, RelativeTextIsReplacedByTheRegistryOrDefaultFolder) {
  value_.RemoveKey();
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps\\Pixelharbour"), kDefault);
  ASSERT_GE(trace_.Lines().size(), 2u);
  EXPECT_EQ(trace_.Lines()[1], L"[DEBUG] 用户输入的路径不是绝对路径: Apps\\Pixelharbour\n");

  const std::wstring stored = scratch_ / L"Old";
  value_.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps"), stored);
}

TEST_F(ResolveInstallPathTest, TypedFoldersGetTheProductFolderAndAreCreated) {
  struct Case {
    std::wstring typed;
    std::wstring result;
  };
  const Case cases[] = {
      {scratch_ / L"Apps", scratch_ / L"Apps\\Pixelharbour"},
      {scratch_ / L"Apps2\\", scratch_ / L"Apps2\\Pixelharbour"},
      {scratch_ / L"Apps3\\PIXELHARBOUR", scratch_ / L"Apps3\\PIXELHARBOUR"},
      {scratch_ / L"Pixelharbour\\", scratch_ / L"Pixelharbour\\Pixelharbour"},
      {scratch_ / L"MyPixelharbour", scratch_ / L"MyPixelharbour\\Pixelharbour"},
  };
  for (const Case& c : cases) {
    trace_.Clear();
    EXPECT_EQ(ph::ResolveInstallPath(c.typed), c.result);
    EXPECT_TRUE(IsFolder(c.result));
    ASSERT_FALSE(trace_.Lines().empty());
    EXPECT_EQ(trace_.Lines().back(), L"[DEBUG] 目录创建成功: " + c.result + L"\n");
  }
}

TEST_F(ResolveInstallPathTest, ExistingFileIsAcceptedAsTheFolder) {
  const std::wstring file = scratch_ / L"Pixelharbour";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  EXPECT_EQ(ph::ResolveInstallPath(scratch_.Path()), file);
}

TEST_F(ResolveInstallPathTest, MissingDriveWithoutRegistryFallsBackToTheDefault) {
  value_.RemoveKey();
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
  EXPECT_EQ(trace_.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, MissingDriveFallsBackToTheRegistryFolder) {
  const std::wstring stored = scratch_ / L"Earlier";
  value_.SetText(stored);
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\"), stored);
  EXPECT_TRUE(IsFolder(stored));
  ASSERT_FALSE(trace_.Lines().empty());
  EXPECT_EQ(trace_.Lines().back(), L"[DEBUG] 回退到注册表路径: " + stored + L"\n");
}

TEST_F(ResolveInstallPathTest, RegistryFolderThatCannotBeCreatedIsTriedTwiceThenTheDefault) {
  value_.SetText(L"Q:\\Old");
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  EXPECT_TRUE(IsFolder(kDefault));
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 从注册表读取到 InstallDir: Q:\\Old\n",
      L"[DEBUG] 使用注册表路径: Q:\\Old\n",
      L"[DEBUG] 尝试创建目录: Q:\\Old\n",
      L"[DEBUG] 创建目录失败: Q:\\Old, 错误码: 3\n",
      L"[DEBUG] 从注册表读取到 InstallDir: Q:\\Old\n",
      L"[DEBUG] 回退到注册表路径: Q:\\Old\n",
      L"[DEBUG] 注册表路径创建失败: Q:\\Old, 错误码: 3\n",
      L"[DEBUG] 回退到默认路径: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(trace_.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, RegistryValueOfAnotherTypeIsIgnored) {
  const DWORD number = 7;
  value_.SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(ph::ResolveInstallPath(L""), kDefault);
  const Lines expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"[DEBUG] 使用默认路径: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: C:\\Program Files\\Pixelharbour\n",
      L"[DEBUG] 目录创建成功: C:\\Program Files\\Pixelharbour\n",
  };
  EXPECT_EQ(trace_.Lines(), expected);
}

TEST_F(ResolveInstallPathTest, ExpandableRegistryTextIsUsedWithItsPercentSigns) {
  value_.SetText(L"%ProgramFiles%\\Pixelharbour", REG_EXPAND_SZ);
  // Registry text gets no relative test: unexpanded, it names a folder below the current one.
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(scratch_.Path().c_str()));
  const std::wstring result = ph::ResolveInstallPath(L"");
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(result, L"%ProgramFiles%\\Pixelharbour");
  EXPECT_TRUE(IsFolder(scratch_ / L"%ProgramFiles%\\Pixelharbour"));
  ASSERT_GE(trace_.Lines().size(), 3u);
  EXPECT_EQ(trace_.Lines()[2], L"[DEBUG] 使用注册表路径: %ProgramFiles%\\Pixelharbour\n");
}

TEST_F(ResolveInstallPathTest, OverLongTypedFolderIsRefusedAndItsLinesAreCut) {
  value_.RemoveKey();
  std::wstring typed = scratch_ / L"";
  typed += std::wstring(255 - typed.size(), L'L');  // the edit's longest text
  EXPECT_EQ(ph::ResolveInstallPath(typed), kDefault);
  ASSERT_GE(trace_.Lines().size(), 4u);
  for (const std::wstring& line : trace_.Lines()) {
    EXPECT_LE(line.size(), 255u);
    EXPECT_EQ(line.back(), L'\n');
  }
  const std::wstring failed = trace_.Lines()[3];
  EXPECT_EQ(failed.rfind(L"[DEBUG] 创建目录失败: " + scratch_.Path(), 0), 0u);
  EXPECT_EQ(failed.size(), 255u);
  EXPECT_FALSE(ph_test::Exists(typed));
}

}  // namespace
