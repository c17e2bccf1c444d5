// What the single-instance tests need besides the wizard itself.
//   instance_probe unelevated <mode> [args...]  runs "instance_probe <mode> args" with this
//                                               process's linked (limited) token, prints
//                                               "elevated=0|1" for the child, waits for it and
//                                               exits with its exit code
//   instance_probe squat-window <stop file>     a window of the wizard's class and title until
//                                               the stop file exists
//   instance_probe squat-mutex <stop file>      holds Local\Pixelharbour_Install_Mutex until the
//                                               stop file exists
//   instance_probe window-state                 "wizard=<hwnd>", "iconic=0|1" and
//                                               "foreground=<hwnd>", one a line
//   instance_probe namespace                    "namespace=0|1": whether the system makes
//                                               boundary descriptors (Wine 8 does not)
#include <windows.h>

#include <cstdio>
#include <string>

#include "kit/core/text.h"

namespace {

constexpr wchar_t kWizardClass[] = L"Pixelharbour_Install_Class";
constexpr wchar_t kWizardTitle[] = L"像素港湾-在线安装";

void Print(const std::wstring& line) {
  const std::string bytes = kit::WideToUtf8(line + L"\n");
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

std::wstring Hex(HWND window) {
  wchar_t text[32];
  swprintf(text, 32, L"0x%08lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int ElevatedOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return -1;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
  CloseHandle(token);
  return ok ? static_cast<int>(elevation.TokenIsElevated != 0) : -1;
}

int Unelevated(int argc, wchar_t** argv) {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own)) return 3;
  TOKEN_LINKED_TOKEN linked = {};
  DWORD size = 0;
  if (!GetTokenInformation(own, TokenLinkedToken, &linked, sizeof(linked), &size)) return 3;
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  for (int i = 2; i < argc; ++i) command += L" \"" + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessAsUserW(linked.LinkedToken, nullptr, &command[0], nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process)) {
    return 3;
  }
  Print(L"elevated=" + std::to_wstring(ElevatedOf(process.hProcess)));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 3;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

void PumpUntil(const wchar_t* stopFile) {
  while (!Exists(stopFile)) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(50);
  }
}

int SquatWindow(const wchar_t* stopFile) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWizardClass;
  if (!RegisterClassW(&windowClass)) return 3;
  const HWND window = CreateWindowExW(0, kWizardClass, kWizardTitle, WS_POPUP | WS_VISIBLE, 0, 0,
                                      40, 40, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 3;
  PumpUntil(stopFile);
  DestroyWindow(window);
  return 0;
}

int SquatMutex(const wchar_t* stopFile) {
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Pixelharbour_Install_Mutex");
  if (!mutex) return 3;
  PumpUntil(stopFile);
  CloseHandle(mutex);
  return 0;
}

int WindowState() {
  const HWND wizard = FindWindowW(kWizardClass, kWizardTitle);
  Print(L"wizard=" + Hex(wizard));
  Print(std::wstring(L"iconic=") + (wizard && IsIconic(wizard) ? L"1" : L"0"));
  Print(L"foreground=" + Hex(GetForegroundWindow()));
  return wizard ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"window-state") return WindowState();
  if (mode == L"namespace") {
    const HANDLE boundary = CreateBoundaryDescriptorW(L"Pixelharbour", 0);
    Print(std::wstring(L"namespace=") + (boundary ? L"1" : L"0"));
    if (boundary) DeleteBoundaryDescriptor(boundary);
    return 0;
  }
  if (argc < 3) return 2;
  if (mode == L"unelevated") return Unelevated(argc, argv);
  if (mode == L"squat-window") return SquatWindow(argv[2]);
  if (mode == L"squat-mutex") return SquatMutex(argv[2]);
  return 2;
}
