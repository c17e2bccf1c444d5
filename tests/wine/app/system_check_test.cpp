#include "app/system_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace {

constexpr wchar_t kProbe[] = L"app_probe.exe";
constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\app_probe.exe";

// Wine's per-program Windows version, read by a process when it starts; removed afterwards.
class ProbeWindowsVersion {
 public:
  explicit ProbeWindowsVersion(const wchar_t* version) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      const std::wstring value = version;
      m_set = RegSetValueExW(key, L"Version", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
              ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  ~ProbeWindowsVersion() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppDefaults); }
  ProbeWindowsVersion(const ProbeWindowsVersion&) = delete;
  ProbeWindowsVersion& operator=(const ProbeWindowsVersion&) = delete;
  bool IsSet() const { return m_set; }

 private:
  bool m_set = false;
};

int ProbeSaysWindows10(const wchar_t* version) {
  ProbeWindowsVersion setting(version);
  if (!setting.IsSet()) return -2;
  return apptest::RunChild(apptest::OwnFolder() + kProbe, {L"version"});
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
