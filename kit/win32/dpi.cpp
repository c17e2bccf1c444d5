/*
 * Asks one of two sources for the display's DPI, chosen by the Windows version, and puts 96 in
 * place of a missing or zero answer, so that callers can scale by the result without a check of
 * their own.
 */
#include "kit/win32/dpi.h"

#include <windows.h>

#include "common/system_functions.h"
#include "common/system_library.h"
#include "kit/win32/handles.h"

namespace kit {
namespace {

constexpr int kDefaultDpi = 96;

// An unknown version counts as older, which sends the caller to the screen's LOGPIXELSX. Versions
// 6.3 and 10.0 pass, 6.2 does not.
bool IsWindows81OrLater() {
  const std::optional<ph::WindowsVersion> version = ph::RealWindowsVersion();
  return version && (version->major > 6 || (version->major == 6 && version->minor >= 3));
}

int EffectiveMonitorDpi() {
  // Shcore.dll or the function missing: the default, silently.
  if (!ph::sys::address::GetDpiForMonitor()) return kDefaultDpi;
  HMONITOR monitor = ::MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONEAREST);
  UINT dpiX = 0, dpiY = 0;
  if (FAILED(ph::sys::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) {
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
