// Child process of the Wine tests, for settings that a process reads when it starts.
//   app_probe version              exit 1 when IsWindows10OrLater, else 0
//   app_probe load-system <dll>    hardened start, then the program's system-folder load
//   app_probe load-plain <dll>     a plain LoadLibraryW, as careless code would do
// The load modes exit 0 when a module was loaded, 2 when none was.
#include <windows.h>

#include <string>

#include "app/process_hardening.h"
#include "app/system_check.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 64;
  const std::wstring mode = argv[1];
  if (mode == L"version") return ph::IsWindows10OrLater() ? 1 : 0;
  if (argc < 3) return 64;
  if (mode == L"load-system") {
    ph::HardenProcess();
    return ph::LoadSystemLibrary(argv[2]) ? 0 : 2;
  }
  if (mode == L"load-plain") return LoadLibraryW(argv[2]) ? 0 : 2;
  return 64;
}
