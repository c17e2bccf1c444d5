#include "kit/win32/window_wnd.h"

#include "kit/win32/paint_manager.h"
#include "kit/core/window_geometry.h"

namespace kit {
namespace {

Rect RectOf(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

Rect WorkAreaNear(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) return RectOf(info.rcWork);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return RectOf(work);
}

}  // namespace

// A modal run in progress: where WM_CLOSE leaves its code. It lives on ShowModal's stack, so it
// outlives an object that deletes itself when its window is gone.
struct CWindowWnd::ModalRun {
  HWND owner = nullptr;
  UINT result = 0;
  bool closing = false;
};

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &CWindowWnd::WindowProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = nullptr;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExW(&wc) != 0) return true;
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy, HMENU menu) {
  if (!RegisterWindowClass()) return nullptr;
  return ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                           CPaintManagerUI::GetInstance(), this);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  if (!::IsWindow(m_hWnd)) return static_cast<UINT>(-1);
  // Locals only from here on: the object may delete itself when its window is destroyed.
  const HWND window = m_hWnd;
  ModalRun run;
  run.owner = ::GetWindow(window, GW_OWNER);
  m_modalRun = &run;
  ::ShowWindow(window, SW_SHOWNORMAL);
  if (run.owner != nullptr) ::EnableWindow(run.owner, FALSE);
  MSG msg{};
  bool quit = false;
  while (::IsWindow(window)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      break;
    }
    if (got < 0) break;
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  if (run.owner != nullptr && !::IsWindowEnabled(run.owner)) {
    ::EnableWindow(run.owner, TRUE);
    ::SetFocus(run.owner);
  }
  // The window may still exist (a quit ended the run): it must not point at this stack frame.
  if (::IsWindow(window)) m_modalRun = nullptr;
  // The quit belongs to the outer loop too.
  if (quit) ::PostQuitMessage(static_cast<int>(msg.wParam));
  return run.result;
}

void CWindowWnd::Close(UINT code) {
  if (!::IsWindow(m_hWnd)) return;
  m_modalResult = code;
  ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(code), 0);
}

void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT wr{};
  ::GetWindowRect(m_hWnd, &wr);
  const Size size{wr.right - wr.left, wr.bottom - wr.top};
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  Rect work;
  Rect reference;
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    RECT orc{};
    ::GetWindowRect(owner, &orc);
    reference = RectOf(orc);
    work = WorkAreaNear(owner);
  } else {
    work = WorkAreaNear(m_hWnd);
    reference = work;
  }
  const Point at = CenterInside(size, reference, work);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT CWindowWnd::CornerInsideWorkArea(int width, int height) const {
  RECT wr{};
  ::GetWindowRect(m_hWnd, &wr);
  const Point at = KeepInsideWorkArea(Point{wr.left, wr.top}, Size{width, height}, WorkAreaNear(m_hWnd));
  return POINT{at.x, at.y};
}

LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(create->lpCreateParams);
    self->m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  }
  if (self == nullptr) return ::DefWindowProcW(hWnd, message, wParam, lParam);

  if (message == WM_CLOSE && self->m_modalRun != nullptr) {
    // The code given to Close; the owner comes back before this window goes, so that the
    // system activates the owner and not some other program's window.
    ModalRun& run = *self->m_modalRun;
    run.result = static_cast<UINT>(wParam);
    run.closing = true;
    if (run.owner != nullptr) ::EnableWindow(run.owner, TRUE);
  }
  if (message == WM_NCDESTROY) {
    const LRESULT result = self->HandleMessage(message, wParam, lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
    self->m_hWnd = nullptr;
    self->m_modalRun = nullptr;
    self->OnFinalMessage(hWnd);
    return result;
  }
  return self->HandleMessage(message, wParam, lParam);
}

}  // namespace kit
