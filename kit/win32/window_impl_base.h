// The base of the program's skinned windows: on WM_CREATE it drops the native caption, builds
// the control tree from GetSkinFile (or shows the kit's load-failure message and ends the process
// with status 1), applies the layout's window attributes and calls InitWindow. Messages it does
// not handle itself go to HandleCustomMessage, then to the paint manager, then to
// DefWindowProcW. Notifications of its controls arrive at Notify.
#pragma once

#include <windows.h>

#include <string>

#include "kit/core/notify.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/window_wnd.h"

namespace kit {

// A hook that sees messages before the window handles them (the kit's pre-filters).
class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

class WindowImplBase : public CWindowWnd, public INotifyUI, public IMessageFilterUI {
 public:
  WindowImplBase() = default;
  ~WindowImplBase() override = default;

  // The kit's default notification handling: a click on a control named "closebtn", "minbtn",
  // "maxbtn" or "restorebtn" closes, minimises, maximises or restores the window.
  void Notify(TNotifyUI& msg) override;
  LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 protected:
  // The archive member the window is built from.
  virtual std::wstring GetSkinFile() = 0;
  // Runs once, inside window creation, right after the control tree exists.
  virtual void InitWindow() {}
  // The custom-message hook: every message the base does not handle itself. Setting `handled`
  // to true makes the returned value the window procedure's result; otherwise the paint
  // manager and then DefWindowProcW process the message as usual.
  virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The kit's clean-up for the window (pre-filters, notifier list, control tree). Derived
  // classes that delete themselves call this first.
  void OnFinalMessage(HWND hWnd) override;

  CPaintManagerUI m_pm;
};

}  // namespace kit
