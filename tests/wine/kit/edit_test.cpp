// The system edit box of a focused CEditUI: where it appears, how it looks and the text's way
// back to the control.
#include <gtest/gtest.h>

#include "kit/core/controls/edit_ui.h"
#include "kit/core/window_model.h"
#include "kit/win32/font_cache.h"
#include "kit_test_support.h"

namespace kit_test {
namespace {

// Reads at most 511 characters plus the terminator; the zeroed buffer makes a failed read an empty
// string.
std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return buffer;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window.CreateAt(150, 150), nullptr);
    ::ShowWindow(window.GetHWND(), SW_SHOW);
    PumpPending();
    // The cast gives null for a missing control as well as for one of another type, so the
    // assertion below covers both before a test dereferences `edit`.
    edit = dynamic_cast<kit::CEditUI*>(window.Find(L"edit"));
    ASSERT_NE(edit, nullptr);
  }
  // Looked up afresh on each call, so it turns null as soon as the box is hidden or destroyed.
  HWND Box() { return NativeEditOf(window.GetHWND()); }
  TestWindow window{L"kitTest.xml"};
  kit::CEditUI* edit = nullptr;
};

TEST_F(EditTest, ClickShowsTheBoxOverTheTextRectWithTheTextSelected) {
  ASSERT_TRUE(ClickAt(window.GetHWND(), 60, 115));
  ASSERT_TRUE(PumpUntil([&] { return Box() != nullptr; }));
  HWND box = Box();
  EXPECT_EQ(::GetParent(box), window.GetHWND());
  RECT rc{};
  ::GetWindowRect(box, &rc);
  POINT tl{rc.left, rc.top};
  ::ScreenToClient(window.GetHWND(), &tl);
  // The control spans 20,100 to 280,130, so the padding leaves 24,103 to 276,127: the box starts
  // at 24,103 and is 252 wide.
  const kit::Rect text = edit->GetTextRect();  // 4,3,4,3 padding inside 20,100 260x30
  EXPECT_EQ(tl.x, text.left);
  EXPECT_EQ(tl.y, text.top);
  EXPECT_EQ(rc.right - rc.left, text.Width());
  EXPECT_EQ(TextOf(box), L"hello");
  DWORD from = 0, to = 0;
  ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 5u);
  EXPECT_EQ(::SendMessageW(box, EM_GETLIMITTEXT, 0, 0), 255);
  EXPECT_EQ(::GetFocus(), box);
  EXPECT_TRUE(edit->IsFocused());
  // The box shows the text in the font the control's text is drawn with.
  LOGFONTW shown{};
  // GetObjectW returns 0 when the box has no font of its own, which stops the test before `shown`
  // is compared.
  ASSERT_NE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(box, WM_GETFONT, 0, 0)),
                         sizeof(shown), &shown), 0);
  const LOGFONTW drawn =
      kit::MakeLogFont(window.PM().Model().ResolveFont(edit->GetFont()), window.PM().GetScale());
  EXPECT_EQ(shown.lfHeight, drawn.lfHeight);
  EXPECT_EQ(shown.lfWeight, drawn.lfWeight);
  EXPECT_EQ(shown.lfUnderline, drawn.lfUnderline);
  EXPECT_STREQ(shown.lfFaceName, drawn.lfFaceName);
  // The native background and the focus border around it.
  PumpPending();
  EXPECT_EQ(ClientPixel(window.GetHWND(), 200, 115), 0xF6F8F9u);
  EXPECT_EQ(ClientPixel(window.GetHWND(), 100, 100), 0x2B9BFFu);
}

TEST_F(EditTest, TypedTextGoesBackOnEnterAndTheBoxIsDestroyed) {
  ASSERT_TRUE(ClickAt(window.GetHWND(), 60, 115));
  ASSERT_TRUE(PumpUntil([&] { return Box() != nullptr; }));
  // Kept because Box() can no longer find the window once it is hidden, while the check for its
  // destruction needs the handle.
  HWND box = Box();
  ASSERT_TRUE(Xdotool(L"type --delay 20 D:\\x"));
  // The click selected the old "hello", so the typed characters replace it instead of being added
  // to it.
  ASSERT_TRUE(PumpUntil([&] { return TextOf(box) == L"D:\\x"; })) << TextOf(box);
  ASSERT_TRUE(Xdotool(L"key Return"));
  ASSERT_TRUE(PumpUntil([&] { return Box() == nullptr; }));
  EXPECT_EQ(edit->GetText(), L"D:\\x");
  EXPECT_FALSE(::IsWindow(box));
  EXPECT_FALSE(edit->IsFocused());
}

TEST_F(EditTest, TextGoesBackWhenTheBoxLosesTheFocus) {
  ASSERT_TRUE(ClickAt(window.GetHWND(), 60, 115));
  ASSERT_TRUE(PumpUntil([&] { return Box() != nullptr; }));
  HWND box = Box();
  ::SetWindowTextW(box, L"C:\\Games\\Pixelharbour");
  // A click elsewhere in the window takes the focus away.
  ASSERT_TRUE(ClickAt(window.GetHWND(), 150, 190));
  // Waits on the handle and not on Box(), which would already be null for a box that is hidden but
  // still exists.
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(box); }));
  EXPECT_EQ(edit->GetText(), L"C:\\Games\\Pixelharbour");
  EXPECT_EQ(Box(), nullptr);
}

}  // namespace
}  // namespace kit_test
