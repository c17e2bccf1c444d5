// Shared pieces of the kit's Wine tests: COM and the fixture archive for the whole process, a
// small window built from a fixture layout, message pumping, screen pixels and real X input.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/core/notify.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/window_impl_base.h"

namespace kit_test {

// A window of the kit built from `skin`; it records every notification as "type:name[:state]".
class TestWindow : public kit::WindowImplBase {
 public:
  explicit TestWindow(std::wstring skin, const wchar_t* className = L"KitTestWindow")
      : m_skin(std::move(skin)), m_className(className) {}
  ~TestWindow() override;

  HWND CreateAt(int x, int y, HWND owner = nullptr);
  kit::CPaintManagerUI& PM() { return m_pm; }
  kit::CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }

  std::vector<std::wstring> events;
  std::vector<std::wstring> initOrder;  // what InitWindow saw
  bool finalMessage = false;
  std::function<void(kit::TNotifyUI&)> onNotify;
  std::function<void(UINT, WPARAM, LPARAM)> onCustom;

 protected:
  const wchar_t* GetWindowClassName() const override { return m_className; }
  std::wstring GetSkinFile() override { return m_skin; }
  void InitWindow() override;
  void Notify(kit::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnFinalMessage(HWND hWnd) override;

 private:
  std::wstring m_skin;
  const wchar_t* m_className;
};

// The drop shadow of a kit window: the kit's layered popup owned by it. nullptr while there is
// none (without a shadow, and until the window's first frame is painted).
HWND ShadowOf(HWND window);
// The system edit box shown in `window` while one of its CEditUIs is edited; nullptr otherwise.
HWND NativeEditOf(HWND window);

// Dispatches messages (through the kit's pre-translation) until `done` holds or `limitMs` has
// passed; true when `done` held. The limit only keeps a broken run from hanging.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 5000);
// Dispatches what is queued now, and paints.
void PumpPending();

// The screen pixel at a point of `window`'s client area, as 0xRRGGBB.
uint32_t ClientPixel(HWND window, int x, int y);

// Runs xdotool (a Unix program) with these arguments and waits for it while dispatching
// messages. False when it could not be started or failed.
bool Xdotool(const std::wstring& arguments);
// Moves the real pointer to a point of `window`'s client area, or clicks there.
bool MoveTo(HWND window, int x, int y);
bool ClickAt(HWND window, int x, int y);

}  // namespace kit_test
