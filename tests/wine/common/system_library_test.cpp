/*
 * Checks LoadSystemLibrary by where the loaded module lies, and RealWindowsVersion against the
 * version that GetVersionExW reports to the same process.
 */
#include "common/system_library.h"

#include <gtest/gtest.h>

namespace ph {
namespace {

TEST(LoadSystemLibrary, LoadsFromTheSystemFolder) {
  const HMODULE module = LoadSystemLibrary(L"d3d9.dll");
  ASSERT_NE(module, nullptr);
  wchar_t path[MAX_PATH] = {};
  wchar_t system[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // Compares only the system folder's length, ignoring case. With C:\windows\system32, 19
  // characters long, path[19] must then be the backslash, which rules out a folder whose name
  // merely starts the same way.
  EXPECT_EQ(_wcsnicmp(path, system, length), 0);
  EXPECT_EQ(path[length], L'\\');
}

TEST(LoadSystemLibrary, FailsForADllTheSystemFolderLacks) {
  EXPECT_EQ(LoadSystemLibrary(L"ph-no-such-library.dll"), nullptr);
}

TEST(RealWindowsVersion, IsTheVersionTheSystemRunsNotTheOneItReports) {
  // The prefix runs Windows 10; to this program, whose manifest names no supported systems,
  // GetVersionExW says 6.2.
  OSVERSIONINFOW reported = {};
  reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(&reported));
#pragma GCC diagnostic pop
  EXPECT_EQ(reported.dwMajorVersion, 6u);
  // Has no value when the version could not be found, so that is asserted before the fields are
  // read.
  const std::optional<WindowsVersion> version = RealWindowsVersion();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->major, 10u);
  EXPECT_EQ(version->minor, 0u);
}

}  // namespace
}  // namespace ph
