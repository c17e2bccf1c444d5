// The window's IAccessible objects and WinEvents in-process: what the program tests cannot see
// from another process under Wine. Wine hands the system's own focus events (for the edit box
// and the window) to an out-of-context hook after events raised later by the program, so their
// order is checked here with the hook in this thread, where events arrive as they are raised.
#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "kit/core/controls/option_ui.h"
#include "kit_test_support.h"

namespace kit_test {
namespace {

struct SeenEvent {
  DWORD event;
  HWND window;
  LONG child;
};
std::vector<SeenEvent>* g_seen = nullptr;

void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                     DWORD) {
  if (g_seen != nullptr && object == OBJID_CLIENT) g_seen->push_back(SeenEvent{event, window, child});
}

VARIANT Id(LONG id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring NameOf(IAccessible* object, LONG id = CHILDID_SELF) {
  BSTR name = nullptr;
  if (object->get_accName(Id(id), &name) != S_OK || name == nullptr) return L"";
  std::wstring text(name);
  ::SysFreeString(name);
  return text;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::AccessibleOptions options;
    options.names = {{L"chk", L"Remember"}};
    window.PM().SetAccessibility(options);
    ASSERT_NE(window.CreateAt(150, 150), nullptr);
    ::ShowWindow(window.GetHWND(), SW_SHOW);
    ::SetForegroundWindow(window.GetHWND());
    ::SetFocus(window.GetHWND());
    PumpPending();
    g_seen = &seen;
    hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &Record,
                             ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
  }
  void TearDown() override {
    ::UnhookWinEvent(hook);
    g_seen = nullptr;
  }
  IAccessible* Root() {
    IAccessible* root = nullptr;
    EXPECT_EQ(::AccessibleObjectFromWindow(window.GetHWND(), static_cast<DWORD>(OBJID_CLIENT),
                                           IID_IAccessible, reinterpret_cast<void**>(&root)),
              S_OK);
    return root;
  }
  // Through the message loop, as typed keys come (the kit sees them before the edit box).
  void Key(WPARAM key) {
    const HWND target = ::GetFocus();
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    PumpPending();
  }

  TestWindow window{L"kitTest.xml"};
  std::vector<SeenEvent> seen;
  HWINEVENTHOOK hook = nullptr;
};

TEST_F(AccessibilityTest, TheControlsFocusEventFollowsTheSystemsOwn) {
  IAccessible* root = Root();
  ASSERT_NE(root, nullptr);
  // chk, btn, then the edit: its box takes the keyboard.
  Key(VK_TAB);
  Key(VK_TAB);
  seen.clear();
  Key(VK_TAB);
  const HWND box = NativeEditOf(window.GetHWND());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(::GetFocus(), box);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().window, window.GetHWND()) << "the box's own event comes first";
  ASSERT_LT(seen.back().child, 0);
  EXPECT_EQ(NameOf(root, seen.back().child), L"") << "the edit: its text is its value";
  BSTR value = nullptr;
  ASSERT_EQ(root->get_accValue(Id(seen.back().child), &value), S_OK);
  EXPECT_STREQ(value, L"hello");
  ::SysFreeString(value);

  // Tab leaves the box for the next control; the window's own focus event comes first.
  seen.clear();
  Key(VK_TAB);
  EXPECT_EQ(NativeEditOf(window.GetHWND()), nullptr);
  EXPECT_EQ(::GetFocus(), window.GetHWND());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().window, window.GetHWND());
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(root->accLocation(&x, &y, &w, &h, Id(seen.back().child)), S_OK);
  POINT corner{x, y};
  ::ScreenToClient(window.GetHWND(), &corner);
  const kit::Rect& closeButton = window.Find(L"closebtn")->GetPos();
  EXPECT_EQ(corner.x, closeButton.left) << "the next control, the close button";
  EXPECT_EQ(corner.y, closeButton.top);
  EXPECT_EQ(w, closeButton.Width());
  root->Release();
}

TEST_F(AccessibilityTest, ObjectsOutliveTheWindowDisconnected) {
  IAccessible* root = Root();
  ASSERT_NE(root, nullptr);
  long count = 0;
  ASSERT_EQ(root->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 5) << "check box, button, edit, label, close button; the block is left out";
  IDispatch* first = nullptr;
  ASSERT_EQ(root->get_accChild(Id(1), &first), S_OK);
  IAccessible* check = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&check)), S_OK);
  first->Release();
  EXPECT_EQ(NameOf(check), L"Remember");

  ::DestroyWindow(window.GetHWND());
  PumpPending();
  EXPECT_EQ(check->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(root->accDoDefaultAction(Id(1)), CO_E_OBJNOTCONNECTED);
  check->Release();
  root->Release();
}

TEST_F(AccessibilityTest, OnlyTheWindowsOwnQueueRunsDefaultActions) {
  IAccessible* root = Root();
  ASSERT_NE(root, nullptr);
  auto* chk = static_cast<kit::COptionUI*>(window.Find(L"chk"));
  // The message that runs queued work, posted by someone else, finds nothing queued.
  const UINT work = ::RegisterWindowMessageW(L"Pixelharbour.Kit.AccessibleWork");
  ::PostMessageW(window.GetHWND(), work, 0, 0);
  PumpPending();
  EXPECT_TRUE(window.events.empty());

  ASSERT_EQ(root->accDoDefaultAction(Id(1)), S_OK);
  EXPECT_FALSE(chk->IsSelected()) << "carried out from the window's queue, not inside the call";
  PumpPending();
  EXPECT_TRUE(chk->IsSelected());
  EXPECT_EQ(window.events, (std::vector<std::wstring>{L"click:chk:0", L"selectchanged:chk:1"}));
  EXPECT_EQ(root->accDoDefaultAction(Id(4)), DISP_E_MEMBERNOTFOUND) << "a label has none";

  root->Release();
}

}  // namespace
}  // namespace kit_test
