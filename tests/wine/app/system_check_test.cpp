#include "app/system_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

// The probe's exit code for `mode` while Wine runs it as `version`. Wine reads a program's
// Windows version when the process starts: hence the child.
int ProbeUnder(const wchar_t* version, const wchar_t* mode) {
  apptest::ScopedAppDefault setting(apptest::kProbe, nullptr, L"Version", version);
  if (!setting.IsSet()) return -2;
  return apptest::RunChild(apptest::OwnFolder() + apptest::kProbe, {mode});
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
    int windows10;
    int realVersion;  // major * 100 + minor
  };
  const Case cases[] = {{L"win10", 1, 1000},
                        {L"win81", 0, 603},
                        {L"win8", 0, 602},
                        {L"win7", 0, 601},
                        {L"winxp", 0, 501}};
  for (const Case& c : cases) {
    EXPECT_EQ(ProbeUnder(c.version, L"version"), c.windows10) << static_cast<const void*>(c.version);
    EXPECT_EQ(ProbeUnder(c.version, L"real-version"), c.realVersion)
        << static_cast<const void*>(c.version);
  }
}

}  // namespace
