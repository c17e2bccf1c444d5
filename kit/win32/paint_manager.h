// The Win32 half of a window's paint manager: it owns the window's WindowModel, paints it with
// GDI (double-buffered, PNG images with alpha, fonts at the window's scale), feeds it the mouse
// and keyboard, shows the system edit box for a focused CEditUI, keeps the drop shadow (shown
// once the window's first frame is painted, which happens as the window is shown) and applies
// DPI changes. Process-wide: the module instance, the skin archive and the message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "kit/core/accessibility.h"
#include "kit/core/focus_order.h"
#include "kit/core/high_contrast.h"
#include "kit/core/notify.h"
#include "kit/core/window_model.h"

namespace kit {

class CControlUI;
class INotifyUI;
class IMessageFilterUI;

// Where layouts and images come from. Only the archive held in memory is supported.
enum ResourceType { UILIB_FILE = 1, UILIB_ZIP = 2, UILIB_RESOURCE = 3, UILIB_ZIPRESOURCE = 4 };

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // --- process-wide ---
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  // Only the archive held in memory is supported: every type reads from it.
  static void SetResourceType(int type);
  // Copies the bytes and opens the archive before returning; only the first call counts.
  static bool SetResourceZip(const void* data, unsigned size, const wchar_t* password = nullptr);
  // Runs until WM_QUIT: every message is first offered to the kit's pre-translation for its
  // own windows, then translated and dispatched.
  static void MessageLoop();
  // The pre-translation step, for nested loops (modal runs). True: consumed.
  static bool TranslateMessage(const MSG* msg);

  // --- one window ---
  // Binds the manager to its native window; the window procedure then hands it every message.
  void Init(HWND window);
  // Builds the window's control tree from an archive member (the window's skin file).
  bool LoadLayout(std::wstring_view skinFile);
  WindowModel& Model();
  CControlUI* GetRoot() const;
  CControlUI* FindControl(std::wstring_view name) const;  // exact name; nullptr when absent

  // Handles the messages the kit takes care of (paint, size, mouse, keyboard, focus, caption
  // hit test, shadow tracking). True when the message was consumed; `result` then holds what
  // the window procedure returns.
  bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // --- DPI and scale ---
  // Scale = MulDiv(dpi, 100, 96); rebuilds the fonts, drops the cached images, resizes the
  // window (unless maximised) by new scale / old scale with its top-left corner fixed, and
  // asks for a new layout. At the scale already in use it changes nothing.
  void SetDPI(int dpi);
  int GetScale() const;  // per cent, 100 until a DPI is handed over

  // --- painting ---
  void Invalidate();  // the whole client area
  void Invalidate(const RECT& rc);

  // --- screen readers ---
  // What the window adds to its layout for them (names, whether it is a dialog). The window
  // answers WM_GETOBJECT for its client area and raises the WinEvents of its controls.
  void SetAccessibility(AccessibleOptions options);

  // --- keys ---
  // The buttons Enter and Escape press when the focus is on no button.
  void SetKeyButtons(KeyButtons buttons);
  // The colours of the focus cue, shown once the keyboard moves the focus.
  void SetFocusCueColours(FocusCueColours colours);
  // Moves the focus to a control as the keyboard would: its focus cue shows. For a focus the
  // program moves itself (a failure's retry button).
  void FocusForKeyboard(CControlUI* control);
  // Screen readers hear the control's name at once (an alert), before the focus that follows.
  void Announce(CControlUI* control);
  // What the window keeps of its skin while the system's high-contrast scheme is on.
  void SetHighContrastOptions(HighContrastOptions options);

  // --- notifications ---
  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);

  // --- pre-translation ---
  // Filters see the messages of this window and its children in TranslateMessage, before
  // they are dispatched; a filter that sets `handled` consumes the message.
  void AddMessageFilter(IMessageFilterUI* filter);
  void RemoveMessageFilter(IMessageFilterUI* filter);

  // Lays the controls out for the current client size when that or the tree changed.
  void EnsureLayout();

  // Detaches from the window: removes it from the pre-translation list and the notifier
  // list, destroys the shadow and releases the control tree's registrations.
  void Shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kit
