// The system edit box that a focused CEditUI is typed in: a child window over the control's
// text rectangle with the control's font, text colour and native background, at most the
// control's character limit, its text selected. Ending the edit hands the text back to the
// control and removes the box.
#pragma once

#include <windows.h>

#include "kit/win32/handles.h"

namespace kit {

class CEditUI;

class NativeEdit {
 public:
  NativeEdit() = default;
  NativeEdit(const NativeEdit&) = delete;
  NativeEdit& operator=(const NativeEdit&) = delete;
  ~NativeEdit() { End(false); }

  // Shows the box for `control` inside `parent`; any earlier edit is ended first.
  bool Begin(HWND parent, CEditUI& control, HFONT font);
  // Gives the text back (when `commit`) and removes the box. Nothing when no edit runs.
  // `deferDestroy`: the box is hidden now and destroyed by a posted WM_CLOSE, for calls made
  // while the box itself is still handling a message (its losing the focus).
  void End(bool commit, bool deferDestroy = false);

  bool IsActive() const { return m_control != nullptr; }
  CEditUI* Control() const { return m_control; }
  HWND GetHWND() const { return m_box.get(); }
  // WM_CTLCOLOREDIT of the parent for the box: colours set on `dc`, the background brush.
  HBRUSH OnCtlColor(HDC dc) const;

 private:
  CEditUI* m_control = nullptr;
  UniqueWindow m_box;
  UniqueBrush m_background;
  COLORREF m_textColor = 0;
  COLORREF m_backColor = 0;
};

}  // namespace kit
