// Child process of the Wine tests, for settings that a process reads when it starts.
//   app_probe version              exit 1 when IsWindows10OrLater, else 0
//   app_probe real-version         exit major * 100 + minor of RealWindowsVersion, 0 without one
//   app_probe start                the program's own start (hardening, system check); exit 1 for
//                                  each of the DLLs only the install needs that got loaded
//   app_probe load-system <dll>    hardened start, then the program's system-folder load
//   app_probe load-plain <dll>     a plain LoadLibraryW, as careless code would do
//   app_probe record <file> <text> appends the text, a tab, the file name of the process that
//                                  started it and a line feed to the file (UTF-8), as a
//                                  stand-in for the browser that a URL is handed to
// The load modes exit 0 when a module was loaded, 2 when none was.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "app/process_hardening.h"
#include "app/system_check.h"
#include "common/system_library.h"

namespace {

// The starting process's file name ("explorer.exe"), "?" when it cannot be had.
std::wstring ParentExe() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return L"?";
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  }
  std::wstring name = L"?";
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (parent != 0 && entry.th32ProcessID == parent) name = entry.szExeFile;
  }
  CloseHandle(snapshot);
  return name;
}

int Record(const wchar_t* file, const std::wstring& text) {
  const std::wstring line = text + L"\t" + ParentExe() + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), &bytes[0], size,
                      nullptr, nullptr);
  const HANDLE handle = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(handle);
  return ok ? 0 : 3;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  const std::wstring mode = argv[1];
  if (mode == L"version") return ph::IsWindows10OrLater() ? 1 : 0;
  if (mode == L"start") {
    ph::HardenProcess();
    ph::IsWindows10OrLater();
    int loaded = 0;
    for (const wchar_t* dll : {L"wininet.dll", L"wintrust.dll", L"crypt32.dll", L"shcore.dll"}) {
      if (GetModuleHandleW(dll)) ++loaded;
    }
    return loaded;
  }
  if (mode == L"real-version") {
    const std::optional<ph::WindowsVersion> version = ph::RealWindowsVersion();
    return version ? static_cast<int>(version->major * 100 + version->minor) : 0;
  }
  if (argc < 3) return 64;
  if (mode == L"load-system") {
    ph::HardenProcess();
    return ph::LoadSystemLibrary(argv[2]) ? 0 : 2;
  }
  if (mode == L"load-plain") return LoadLibraryW(argv[2]) ? 0 : 2;
  if (mode == L"record" && argc >= 4) return Record(argv[2], argv[3]);
  return 64;
}
