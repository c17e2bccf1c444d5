#include "app/system_check.h"

#include <windows.h>

namespace ph {

namespace {
using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
}

bool IsWindows10OrLater() {
  OSVERSIONINFOEXW reported = {};
  reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL gotReported = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&reported));
#pragma GCC diagnostic pop
  if (gotReported && reported.dwMajorVersion >= 10) return true;

  // The manifest declares no supported systems, so GetVersionExW stops at 6.2 on Windows 8.1,
  // 10 and 11 alike; only ntdll tells the real version.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!rtlGetVersion) return false;
  RTL_OSVERSIONINFOW actual = {};
  actual.dwOSVersionInfoSize = sizeof(actual);
  if (rtlGetVersion(&actual) != 0) return false;
  return actual.dwMajorVersion >= 10;
}

}  // namespace ph
