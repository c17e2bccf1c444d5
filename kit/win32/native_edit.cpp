/*
 * Lets a system edit box do the typing for a drawn text field. Begin copies the field's text,
 * colours and limit into a child window and remembers the control; End takes this apart again. A
 * non-null m_control marks an edit in progress, and the parent gets the box's colours from
 * OnCtlColor.
 */
#include "kit/win32/native_edit.h"

#include <string>

#include "kit/core/controls/edit_ui.h"
#include "kit/core/window_model.h"

namespace kit {
namespace {

COLORREF ToColorRef(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One character more for the terminator that GetWindowTextW writes; the resize below cuts it off
  // again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace

bool NativeEdit::Begin(HWND parent, CEditUI& control, HFONT font) {
  End(true);
  const Rect rc = control.GetTextRect();
  if (rc.IsEmpty()) return false;
  const WindowModel* model = control.GetManager();
  // A text colour of 0 counts as not set: the model's default is taken, or plain 0 when there is
  // no model.
  const uint32_t textRgb = control.GetTextColor() != 0 || model == nullptr
                               ? RgbOf(control.GetTextColor())
                               : model->GetDefaultTextColor();
  m_textColor = ToColorRef(textRgb);
  m_backColor = ToColorRef(RgbOf(control.GetNativeBkColor()));
  m_background.reset(::CreateSolidBrush(m_backColor));
  m_box.reset(::CreateWindowExW(0, L"EDIT", control.GetText().c_str(),
                                WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT, rc.left, rc.top,
                                rc.Width(), rc.Height(), parent, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr));
  if (!m_box) return false;
  m_control = &control;
  ::SendMessageW(m_box.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ::SendMessageW(m_box.get(), EM_LIMITTEXT, static_cast<WPARAM>(control.GetMaxChar()), 0);
  ::SendMessageW(m_box.get(), EM_SETSEL, 0, -1);
  ::SetFocus(m_box.get());
  return true;
}

void NativeEdit::End(bool commit, bool deferDestroy) {
  if (m_control == nullptr) return;
  CEditUI* control = m_control;
  // Cleared before anything else, so that a second End, called while the box loses the focus or is
  // destroyed, returns at once.
  m_control = nullptr;
  // Taken off the screen before the control repaints beneath it.
  UniqueWindow box(m_box.release());
  if (commit && box) control->SetText(WindowText(box.get()));
  if (deferDestroy && box) {
    ::ShowWindow(box.get(), SW_HIDE);
    ::PostMessageW(box.release(), WM_CLOSE, 0, 0);
  }
  box.reset();
  m_background.reset();
  control->Invalidate();
}

HBRUSH NativeEdit::OnCtlColor(HDC dc) const {
  ::SetTextColor(dc, m_textColor);
  ::SetBkColor(dc, m_backColor);
  return m_background.get();
}

}  // namespace kit
