// The yardstick for the wizard's start-up: a plain Win32 window of the wizard's size that paints
// one colour, with nothing else to load. Aware of the DPI like the wizard, it is as large as the
// wizard at 96 and 144 DPI (600 x 400 at 100 %).
#include <windows.h>

namespace {

// startup_bench finds the window by this class name and the title "bare", then waits for kColour
// at its probe point, so a change here must be made there too.
constexpr wchar_t kClass[] = L"PhBareWindow";
constexpr COLORREF kColour = RGB(0x1C, 0x91, 0xFF);

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // BeginPaint validates the update region; without it WM_PAINT would keep coming back.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      const HBRUSH brush = CreateSolidBrush(kColour);
      FillRect(dc, &paint.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &paint);
      return 0;
    }
    // WM_CLOSE goes to DefWindowProcW, which destroys the window; the quit message posted here
    // then ends the loop in wWinMain.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClass;
  if (!RegisterClassExW(&windowClass)) return 1;
  SetProcessDPIAware();
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  const int width = MulDiv(600, dpi, 96);
  const int height = MulDiv(400, dpi, 96);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  const HWND hwnd = CreateWindowExW(0, kClass, L"bare", WS_POPUP, x, y, width, height, nullptr,
                                    nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
