#include "common/system_library.h"

#include <string>

#include "common/system_functions.h"

namespace ph {

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  // The DLL's own imports come from the system folder too.
  if (const HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return module;
  }
  // Windows 7 without KB2533623 does not know the flag: there the file is named by its full
  // path in the system folder instead.
  if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  const std::wstring path = SystemFolderFile(fileName);
  return path.empty() ? nullptr : ::LoadLibraryW(path.c_str());
}

std::wstring SystemFolderFile(const wchar_t* fileName) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(folder, length);
  path += L'\\';
  path += fileName;
  return path;
}

void LoadNetworkLibraries() {
  // What Wine's and Windows' WinINet, Schannel, WinVerifyTrust and the revocation check load
  // on their first use.
  static const bool loaded = [] {
    for (const wchar_t* name :
         {L"crypt32.dll", L"wintrust.dll", L"cryptnet.dll", L"msasn1.dll", L"bcrypt.dll",
          L"ncrypt.dll", L"rsaenh.dll", L"dssenh.dll", L"secur32.dll", L"sspicli.dll",
          L"schannel.dll", L"imagehlp.dll", L"mpr.dll", L"iphlpapi.dll", L"dnsapi.dll",
          L"nsi.dll", L"ws2_32.dll", L"mswsock.dll", L"wininet.dll"}) {
      LoadSystemLibrary(name);
    }
    return true;
  }();
  static_cast<void>(loaded);
}

HMODULE MappedSystemLibrary(const wchar_t* fileName) { return ::GetModuleHandleW(fileName); }

std::optional<WindowsVersion> RealWindowsVersion() {
  RTL_OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (sys::RtlGetVersion(&info) != 0) return std::nullopt;  // 0: STATUS_SUCCESS
  return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion};
}

}  // namespace ph
