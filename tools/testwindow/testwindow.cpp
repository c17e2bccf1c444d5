// testwindow: a known window for proving the test bench. It paints four coloured areas
// (pattern.h) scaled for the screen's DPI, traces what reaches it with OutputDebugStringW, and
// exits with a chosen code when its "quit" area is clicked.
//
//   testwindow [--exit-code N] [--trace-only] [--raise] [--version]
//
// --trace-only writes the start lines and exits with N without opening a window;
// --raise raises a first-chance exception that its own handler takes (a debugger must pass it on);
// --version traces the Windows version that RtlGetVersion reports.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "common/system_library.h"
#include "pattern.h"

namespace {

constexpr wchar_t kClassName[] = L"PhTestWindow";
constexpr wchar_t kTitle[] = L"像素港湾 测试窗口";
constexpr UINT kTraceMessage = WM_APP + 1;
constexpr DWORD kRaisedCode = 0xE0000001;
constexpr int kOriginX = 100;
constexpr int kOriginY = 100;

int g_exit_code = 0;
int g_scale = 100;

void Trace(const wchar_t* format, ...) {
  wchar_t buffer[256];
  va_list args;
  va_start(args, format);
  _vsnwprintf(buffer, 255, format, args);
  va_end(args);
  buffer[255] = L'\0';
  OutputDebugStringW(buffer);
}

RECT DeviceRect(const testwindow::Area& area) {
  return RECT{testwindow::Scale(area.left, g_scale), testwindow::Scale(area.top, g_scale),
              testwindow::Scale(area.right, g_scale), testwindow::Scale(area.bottom, g_scale)};
}

const testwindow::Area* AreaAt(int x, int y) {
  for (const auto& area : testwindow::kAreas) {
    const RECT r = DeviceRect(area);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return &area;
  }
  return nullptr;
}

struct Brush {
  HBRUSH h;
  explicit Brush(COLORREF colour) : h(CreateSolidBrush(colour)) {}
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  ~Brush() { DeleteObject(h); }
};

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  for (const auto& area : testwindow::kAreas) {
    const RECT r = DeviceRect(area);
    Brush brush(RGB(area.red, area.green, area.blue));
    FillRect(dc, &r, brush.h);
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONUP: {
      const int x = static_cast<short>(LOWORD(lparam));
      const int y = static_cast<short>(HIWORD(lparam));
      Trace(L"testwindow: click %d %d\n", x, y);
      const testwindow::Area* area = AreaAt(x, y);
      if (!area) return 0;
      Trace(L"testwindow: 区域 %ls\n", area->label);
      if (std::string(area->name) == "quit") {
        Trace(L"testwindow: quit %d\n", g_exit_code);
        PostQuitMessage(g_exit_code);
      }
      return 0;
    }
    case WM_KEYDOWN:
      Trace(L"testwindow: key %u\n", static_cast<unsigned>(wparam));
      return 0;
    case kTraceMessage:
      Trace(L"testwindow: posted %lu %ld\n", static_cast<unsigned long>(wparam),
            static_cast<long>(lparam));
      return 0;
    case WM_DESTROY:
      Trace(L"testwindow: closed\n");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LONG CALLBACK TakeRaised(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != kRaisedCode) return EXCEPTION_CONTINUE_SEARCH;
  Trace(L"testwindow: handler saw %08lx\n", info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void TraceVersion() {
  if (const auto version = ph::RealWindowsVersion()) {
    Trace(L"testwindow: windows %lu.%lu\n", version->major, version->minor);
  }
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  bool trace_only = false;
  bool raise = false;
  bool version = false;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--exit-code" && i + 1 < argc) {
      g_exit_code = _wtoi(argv[++i]);
    } else if (arg == L"--trace-only") {
      trace_only = true;
    } else if (arg == L"--raise") {
      raise = true;
    } else if (arg == L"--version") {
      version = true;
    }
  }
  LocalFree(argv);

  // Scales itself, as the wizard does, so that clicks and pictures follow the DPI setting.
  SetProcessDPIAware();
  const int dpi = ScreenDpi();
  g_scale = MulDiv(dpi, 100, 96);

  Trace(L"testwindow: start\n");
  Trace(L"testwindow: 像素港湾-在线安装 测试\n");
  // Two pieces of one line: the capture must add nothing between them.
  Trace(L"testwindow: dpi %d, ", dpi);
  Trace(L"scale %d\n", g_scale);
  if (version) TraceVersion();
  if (raise) {
    AddVectoredExceptionHandler(1, TakeRaised);
    RaiseException(kRaisedCode, 0, 0, nullptr);
    Trace(L"testwindow: after raise\n");
  }
  if (trace_only) return g_exit_code;

  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc)) return 3;

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame = {0, 0, testwindow::Scale(testwindow::kLogicalWidth, g_scale),
                testwindow::Scale(testwindow::kLogicalHeight, g_scale)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExW(0, kClassName, kTitle, style, kOriginX, kOriginY,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 4;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  Trace(L"testwindow: shown\n");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
