#include "app/system_check.h"

#include <windows.h>

#include "common/system_library.h"

namespace ph {

bool IsWindows10OrLater() {
  OSVERSIONINFOEXW reported = {};
  reported.dwOSVersionInfoSize = sizeof(reported);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL gotReported = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&reported));
#pragma GCC diagnostic pop
  if (gotReported && reported.dwMajorVersion >= 10u) return true;

  // The manifest declares no supported systems, so GetVersionExW stops at 6.2 on Windows 8.1,
  // 10 and 11 alike.
  const std::optional<WindowsVersion> actual = RealWindowsVersion();
  return actual && actual->major >= 10u;
}

bool IsDirect3D9Present() {
  // By its full path: a copy beside the program or in the current folder does not count.
  const std::wstring path = SystemFolderFile(L"d3d9.dll");
  return !path.empty() &&
         ::LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE) != nullptr;
}

}  // namespace ph
