// A window whose layout cannot be read: the kit's message box, then the process ends with 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test_support.h"

namespace kit_test {
namespace {

constexpr wchar_t kChildVariable[] = L"KIT_LOAD_FAILURE_CHILD";

// Run only in the child process that the test below starts.
TEST(LoadFailure, ChildCreatesAWindowWithoutItsLayout) {
  // The call returns 0 when the variable is absent, so an ordinary run of the suite skips this
  // test; with the value "1" it returns 2, the size including the terminator.
  if (::GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) GTEST_SKIP();
  TestWindow window{L"noSuchLayout.xml"};
  window.CreateAt(0, 0);
  ADD_FAILURE() << "the process went on";
}

BOOL CALLBACK CollectTexts(HWND child, LPARAM texts) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(child, buffer, 256);
  reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(buffer);
  // TRUE keeps the enumeration going to the next child window.
  return TRUE;
}

TEST(LoadFailure, ShowsTheMessageAndEndsTheProcessWithStatusOne) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The quotes keep a path with spaces in one piece, and the filter stops the child from running
  // the parent test and starting children of its own.
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=LoadFailure.ChildCreatesAWindowWithoutItsLayout";
  ::SetEnvironmentVariableW(kChildVariable, L"1");
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // The null environment argument gives the child a copy of this process's variables, so the
  // marker must be set before this call and can be removed straight after it.
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &si, &pi);
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  ::CloseHandle(pi.hThread);
  HWND box = nullptr;
  // The predicate also stores the handle, which the checks below use.
  PumpUntil([&] { return (box = ::FindWindowW(nullptr, L"Duilib")) != nullptr; }, 20000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(::GetWindow(box, GW_OWNER), nullptr);
  std::vector<std::wstring> texts;
  ::EnumChildWindows(box, CollectTexts, reinterpret_cast<LPARAM>(&texts));
  bool found = false;
  for (const std::wstring& text : texts) found = found || text == L"加载资源文件失败：noSuchLayout.xml";
  EXPECT_TRUE(found);
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  // The exit code is final only once the process has ended; before that the query reports
  // STILL_ACTIVE.
  ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 1u);
}

}  // namespace
}  // namespace kit_test
