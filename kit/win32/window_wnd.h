// A native window owned by an object: class registration under the object's class name, the
// window procedure that routes messages to the object, modal runs and centring.
#pragma once

#include <windows.h>

namespace kit {

class CWindowWnd {
 public:
  CWindowWnd() = default;
  virtual ~CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Registers the class (double-click messages, arrow cursor, no class icon, no background
  // brush; an existing registration counts as success) and creates the window. Everything
  // that WM_CREATE does (for WindowImplBase: the control tree and InitWindow) is done when it
  // returns. nullptr on failure.
  HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx,
              int cy, HMENU menu = nullptr);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Runs the window modally: the owner is disabled for the duration; returns the code given to
  // Close. A WM_QUIT retrieved meanwhile ends the run and is posted again.
  UINT ShowModal();
  // Closes the window with a code (a WM_CLOSE carrying it in wParam).
  void Close(UINT code = IDOK);
  // Centres over the owner when there is one, else on the work area of the nearest monitor;
  // always kept inside that work area; the size is unchanged.
  void CenterWindow();
  // Where the window's top-left corner goes when it takes this size: where it is, or moved up
  // (and left) just enough to stay inside its monitor's work area (kit/core/window_geometry).
  POINT CornerInsideWorkArea(int width, int height) const;

 protected:
  virtual const wchar_t* GetWindowClassName() const = 0;
  virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
  // Every message of the window; the default calls DefWindowProcW.
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // After WM_NCDESTROY, when the handle is gone.
  virtual void OnFinalMessage(HWND hWnd) {}

  HWND m_hWnd = nullptr;

 private:
  struct ModalRun;
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterWindowClass();
  UINT m_modalResult = 0;  // the code of the last Close
  ModalRun* m_modalRun = nullptr;  // while ShowModal runs
};

}  // namespace kit
