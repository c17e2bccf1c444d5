/*
 * Sets up the process for the kit's window tests and drives real windows from a single thread. A
 * global environment initialises COM and loads the fixture archive before the first test, since a
 * TestWindow takes its layout from there. Waiting goes through PumpUntil, which dispatches
 * messages between checks, so windows keep painting and reacting while a test waits. Mouse and
 * keyboard input comes from an xdotool process, and its effects are then read back from window
 * handles, recorded events or screen pixels.
 */
#include "kit_test_support.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "kit/core/controls/control_ui.h"
#include "kit/core/controls/option_ui.h"
#include "kit/win32/shadow_window.h"

#ifndef KIT_FIXTURE_ZIP
#error KIT_FIXTURE_ZIP names the test archive
#endif

namespace kit_test {
namespace {

// COM for WIC, and the archive with the real skin and the fixture layouts, once per process.
class KitEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    std::ifstream in(KIT_FIXTURE_ZIP, std::ios::binary);
    ASSERT_TRUE(in.good()) << KIT_FIXTURE_ZIP;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(kit::CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size())));
    kit::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
  }
  void TearDown() override { ::CoUninitialize(); }
};
// Registered during static initialisation, ahead of RUN_ALL_TESTS; googletest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

// Options get their state appended, so a selected one ends in ":1" and an unselected one in ":0";
// a null sender is written as "?".
std::wstring Describe(const kit::TNotifyUI& msg) {
  std::wstring text = msg.sType + L":" + (msg.pSender != nullptr ? msg.pSender->GetName() : L"?");
  if (auto* option = dynamic_cast<kit::COptionUI*>(msg.pSender)) {
    text += option->IsSelected() ? L":1" : L":0";
  }
  return text;
}

struct ShadowSearch {
  HWND owner;
  HWND found;
};

// Class and owner must both match, because several kit windows may each have a shadow at the same
// time. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindShadow(HWND candidate, LPARAM param) {
  auto* search = reinterpret_cast<ShadowSearch*>(param);
  wchar_t name[64] = {};
  ::GetClassNameW(candidate, name, 64);
  if (std::wcscmp(name, kit::kShadowWindowClass) != 0) return TRUE;
  if (::GetWindow(candidate, GW_OWNER) != search->owner) return TRUE;
  search->found = candidate;
  return FALSE;
}

}  // namespace

// DestroyWindow sends its messages before it returns. Here the object is still a TestWindow, so
// they reach its overrides while their members are alive. The check skips a window that was never
// created or is already gone.
TestWindow::~TestWindow() {
  if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

HWND TestWindow::CreateAt(int x, int y, HWND owner) {
  return Create(owner, L"kit test", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, x, y,
                100, 100);
}

void TestWindow::InitWindow() {
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  initOrder.push_back(L"size:" + std::to_wstring(rc.right - rc.left) + L"x" +
                      std::to_wstring(rc.bottom - rc.top));
  initOrder.push_back(m_pm.GetRoot() != nullptr ? L"tree" : L"no tree");
}

void TestWindow::Notify(kit::TNotifyUI& msg) {
  // Recorded before the hook runs, so the event is kept even if the hook closes the window; the
  // base class gets the message last.
  events.push_back(Describe(msg));
  if (onNotify) onNotify(msg);
  WindowImplBase::Notify(msg);
}

LRESULT TestWindow::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                        bool& handled) {
  if (onCustom) onCustom(message, wParam, lParam);
  // The hook only watches: the message is reported as unhandled whatever the hook did.
  handled = false;
  return 0;
}

void TestWindow::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  finalMessage = true;
}

HWND ShadowOf(HWND window) {
  ShadowSearch search{window, nullptr};
  ::EnumWindows(&FindShadow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND NativeEditOf(HWND window) {
  // A box on its way out is hidden first; the one being edited is shown.
  for (HWND box = ::FindWindowExW(window, nullptr, L"EDIT", nullptr); box != nullptr;
       box = ::FindWindowExW(window, box, L"EDIT", nullptr)) {
    // Tests the box's own style bit; IsWindowVisible would also be false whenever the parent is
    // hidden.
    if ((::GetWindowLongW(box, GWL_STYLE) & WS_VISIBLE) != 0) return box;
  }
  return nullptr;
}

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // PM_REMOVE has taken the quit out of the queue, so it is posted again with its exit code
      // for the outer loop. Returning at once keeps this loop from fetching it over and over.
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      if (!kit::CPaintManagerUI::TranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    if (done()) return true;
    // The unsigned difference stays right when the tick count wraps. The wait below lasts at most
    // 10 ms, so a condition that changes without any message is still noticed.
    if (::GetTickCount() - start > limitMs) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void PumpPending() {
  // The condition never holds, so this keeps dispatching for just over 50 ms, including messages
  // that arrive meanwhile; only a WM_QUIT ends it sooner.
  PumpUntil([] { return false; }, 50);
}

uint32_t ClientPixel(HWND window, int x, int y) {
  HDC dc = ::GetDC(window);
  const COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  // COLORREF keeps red in the low byte, so 0x00FF911C is returned as 0x1C91FF.
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool Xdotool(const std::wstring& arguments) {
  // Wine starts a Unix program through start.exe; /wait returns once it has ended (its exit
  // status is not passed on).
  std::wstring command = L"start.exe /wait /unix /usr/bin/xdotool " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to its command line, hence the mutable string.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    return false;
  }
  ::CloseHandle(pi.hThread);
  // Polls with a zero timeout so that messages are dispatched while the program runs. True means
  // that it ended within 20 seconds, not that it succeeded.
  const bool ended = PumpUntil([&] { return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
  ::CloseHandle(pi.hProcess);
  return ended;
}

static POINT ScreenPoint(HWND window, int x, int y) {
  POINT pt{x, y};
  ::ClientToScreen(window, &pt);
  return pt;
}

bool MoveTo(HWND window, int x, int y) {
  const POINT pt = ScreenPoint(window, x, y);
  return Xdotool(L"mousemove " + std::to_wstring(pt.x) + L" " + std::to_wstring(pt.y));
}

bool ClickAt(HWND window, int x, int y) {
  const POINT pt = ScreenPoint(window, x, y);
  // Move and click share one run. The window may not have handled the click yet on return, so
  // callers pump until they see its effect.
  return Xdotool(L"mousemove " + std::to_wstring(pt.x) + L" " + std::to_wstring(pt.y) + L" click 1");
}

}  // namespace kit_test
