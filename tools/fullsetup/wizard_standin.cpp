// A window that the full-setup simulator takes for the wizard: same class and title. It logs
// every protocol message that reaches it and, once told that the setup finished, answers as a
// finished-page button would, then exits. Tests use it to check the simulator on its own.
//
// usage: wizard_standin <log-file> <use|close|none> [<timeout-ms>]
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "event_record.h"
#include "pipeline/messages.h"

namespace {

constexpr UINT kInstallProgress = WM_INSTALL_PROGRESS;
constexpr UINT kInstallFinished = WM_INSTALL_FINISHED;
constexpr UINT kSetupUseNow = WM_SETUP_USE_NOW;
constexpr UINT kSetupClose = WM_SETUP_CLOSE;
constexpr UINT_PTR kTimeoutTimer = 1;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
std::unique_ptr<FILE, FileCloser> g_log;
UINT g_answer = 0;

void Write(const fullsetup::EventRecord& record) {
  if (!g_log) return;
  const std::string line = record.Line();
  std::fwrite(line.data(), 1, line.size(), g_log.get());
  std::fflush(g_log.get());
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kInstallProgress:
      Write(fullsetup::EventRecord("progress").Number("value", static_cast<int>(wparam)));
      return 0;
    case kInstallFinished: {
      Write(fullsetup::EventRecord("finished"));
      if (g_answer) {
        HWND setup = FindWindowW(nullptr, kFullSetupWindowTitle);
        const bool posted = setup && PostMessageW(setup, g_answer, 0, 0);
        Write(fullsetup::EventRecord("answered").Number("message", g_answer).Flag("found", setup != nullptr).Flag("posted", posted));
      }
      DestroyWindow(window);
      return 0;
    }
    case WM_TIMER:
      Write(fullsetup::EventRecord("timeout"));
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wizard_standin <log-file> <use|close|none> [<timeout-ms>]\n");
    return 2;
  }
  const std::wstring answer = argv[2];
  g_answer = answer == L"use" ? kSetupUseNow : answer == L"close" ? kSetupClose : 0;
  const UINT timeout_ms = argc > 3 ? static_cast<UINT>(_wtoi(argv[3])) : 60000;
  g_log.reset(_wfopen(argv[1], L"ab"));

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWizardWindowClass;
  if (!RegisterClassExW(&wc)) return 1;
  HWND window = CreateWindowExW(0, wc.lpszClassName, kWizardWindowTitle, WS_POPUP, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  SetTimer(window, kTimeoutTimer, timeout_ms, nullptr);
  Write(fullsetup::EventRecord("ready"));

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
