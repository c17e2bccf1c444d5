#include "app/system_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

int ProbeSaysWindows10(const wchar_t* version) {
  // Wine reads a program's Windows version when the process starts: hence the child.
  apptest::ScopedAppDefault setting(apptest::kProbe, nullptr, L"Version", version);
  if (!setting.IsSet()) return -2;
  return apptest::RunChild(apptest::OwnFolder() + apptest::kProbe, {L"version"});
}

TEST(IsWindows10OrLater, SeesWindows10ThroughRtlGetVersion) {
  // Without a supported-OS manifest GetVersionExW stops below 10, as on Windows: the answer
  // can only come from ntdll.
  OSVERSIONINFOEXW reported = {};
  reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&reported)));
#pragma GCC diagnostic pop
  EXPECT_LT(reported.dwMajorVersion, 10u);
  EXPECT_TRUE(ph::IsWindows10OrLater());
}

TEST(IsWindows10OrLater, FollowsTheSystemVersionOfEachProgram) {
  struct Case {
    const wchar_t* version;
    int exitCode;
  };
  const Case cases[] = {{L"win10", 1}, {L"win81", 0}, {L"win8", 0}, {L"win7", 0}, {L"winxp", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProbeSaysWindows10(c.version), c.exitCode) << static_cast<const void*>(c.version);
  }
}

}  // namespace
