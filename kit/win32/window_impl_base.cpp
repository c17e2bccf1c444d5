/*
 * Gives a window a layout in place of its native frame. WM_CREATE builds the controls and
 * registers the object with the paint manager as notifier and filter; OnFinalMessage takes both
 * back before shutting the manager down. In between, HandleMessage answers the frame and sizing
 * messages itself, and clicks come back through Notify, which goes by the control's name.
 */
#include "kit/win32/window_impl_base.h"

#include <windowsx.h>

#include <string>

#include "kit/core/window_model.h"

namespace kit {
namespace {

// The load-failure message names the skin file; the process cannot go on without its layout.
[[noreturn]] void FailToLoad(const std::wstring& skinFile) {
  const std::wstring text = L"加载资源文件失败：" + skinFile;
  ::MessageBoxW(nullptr, text.c_str(), L"Duilib", MB_ICONERROR);
  ::ExitProcess(1);
}

}  // namespace

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType != kNotifyClick || msg.pSender == nullptr) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"closebtn") {
    // Close only posts WM_CLOSE, so the window outlasts this notification; the system commands
    // below are sent and run before Notify returns.
    Close();
  } else if (name == L"minbtn") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"maxbtn") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == L"restorebtn") {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

// Declines each message, so the filter registered in WM_CREATE stays passive until a derived class
// overrides this.
LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The layout draws the whole window: no system caption or frame.
      const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
      ::SetWindowLongPtrW(m_hWnd, GWL_STYLE,
                          (style & ~static_cast<LONG_PTR>(WS_CAPTION)) | WS_CLIPSIBLINGS |
                              WS_CLIPCHILDREN);
      m_pm.Init(m_hWnd);
      const std::wstring skinFile = GetSkinFile();
      if (!m_pm.LoadLayout(skinFile)) FailToLoad(skinFile);
      const WindowAttributes& attributes = m_pm.Model().GetWindowAttributes();
      // Both branches pass SWP_FRAMECHANGED: the system applies the changed style to the frame
      // only when it recalculates it, through WM_NCCALCSIZE.
      if (attributes.size) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, attributes.size->cx, attributes.size->cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      } else {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      // InitWindow comes last, so a derived class finds the controls loaded, laid out and already
      // connected to Notify.
      m_pm.AddNotifier(this);
      m_pm.AddMessageFilter(this);
      m_pm.EnsureLayout();
      InitWindow();
      return 0;
    }
    case WM_NCCALCSIZE:
      // The client area is the whole window: no sizing border.
      return 0;
    case WM_NCACTIVATE:
      // Nothing of the frame to repaint; a minimised window keeps the default look.
      if (::IsIconic(m_hWnd)) break;
      // TRUE lets the activation change proceed; FALSE would hold back a deactivation.
      return TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST: {
      // These macros keep the sign: on a monitor left of the primary one x may be -8, which LOWORD
      // would turn into 65528.
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ScreenToClient(m_hWnd, &pt);
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      m_pm.EnsureLayout();
      return m_pm.Model().IsCaption(Point{pt.x, pt.y}, Size{client.right, client.bottom})
                 ? HTCAPTION
                 : HTCLIENT;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The position counts from the monitor's own corner: with the monitor at 1920 and its work
        // area at 1980, the result is 60.
        info->ptMaxPosition = POINT{work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
        info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
        const WindowModel& model = m_pm.Model();
        const WindowAttributes& a = model.GetWindowAttributes();
        if (a.maxInfo) {
          const Size max = model.GetMaxInfo();
          // A zero means no limit on that axis: a maximum of 800 by 0 on a work area 1040 high
          // gives 800 by 1040.
          info->ptMaxTrackSize = POINT{max.cx != 0 ? max.cx : work.right - work.left,
                                       max.cy != 0 ? max.cy : work.bottom - work.top};
        }
        if (a.minInfo) {
          const Size min = model.GetMinInfo();
          info->ptMinTrackSize = POINT{min.cx, min.cy};
        }
      }
      return 0;
    }
    default:
      break;
  }
  // Reached by messages without a case and by WM_NCACTIVATE while minimised. HandleCustomMessage
  // therefore does not see WM_CREATE or WM_NCHITTEST; changing those takes an override of
  // HandleMessage.
  bool handled = false;
  const LRESULT custom = HandleCustomMessage(message, wParam, lParam, handled);
  if (handled) return custom;
  LRESULT result = 0;
  if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// WindowProc calls this after WM_NCDESTROY, when m_hWnd is already null.
void WindowImplBase::OnFinalMessage(HWND) {
  m_pm.RemoveMessageFilter(this);
  m_pm.RemoveNotifier(this);
  m_pm.Shutdown();
}

}  // namespace kit
