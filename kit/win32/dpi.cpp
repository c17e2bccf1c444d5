#include "kit/win32/dpi.h"

#include <windows.h>

#include "kit/win32/handles.h"

namespace kit {
namespace {

constexpr int kDefaultDpi = 96;

// The real system version: GetVersionExW reports 6.2 to programs without a manifest that
// names newer systems.
bool IsWindows81OrLater() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  auto rtlGetVersion =
      reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  if (rtlGetVersion == nullptr) return false;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtlGetVersion(&info) != 0) return false;
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 3);
}

int EffectiveMonitorDpi() {
  // MONITOR_DPI_TYPE's MDT_EFFECTIVE_DPI; shellscalingapi.h is not needed for one constant.
  constexpr int kEffectiveDpi = 0;
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // From the system folder only: a Shcore.dll beside the program is never loaded.
  UniqueLibrary shcore(::LoadLibraryExW(L"Shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!shcore) return kDefaultDpi;
  auto getDpiForMonitor = reinterpret_cast<GetDpiForMonitorFn>(
      reinterpret_cast<void*>(::GetProcAddress(shcore.get(), "GetDpiForMonitor")));
  if (getDpiForMonitor == nullptr) return kDefaultDpi;
  HMONITOR monitor = ::MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONEAREST);
  UINT dpiX = 0, dpiY = 0;
  if (FAILED(getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY)) || dpiX == 0) {
    ::MessageBoxW(nullptr, L"GetDpiForMonitor failed", L"Notification", MB_OK);
    return kDefaultDpi;
  }
  return static_cast<int>(dpiX);
}

int ScreenLogicalDpi() {
  WindowDc screen(nullptr);
  if (screen.get() == nullptr) return kDefaultDpi;
  const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSX);
  return dpi > 0 ? dpi : kDefaultDpi;
}

}  // namespace

int QueryPrimaryMonitorDpi() {
  return IsWindows81OrLater() ? EffectiveMonitorDpi() : ScreenLogicalDpi();
}

}  // namespace kit
