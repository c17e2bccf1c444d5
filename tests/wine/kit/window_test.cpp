// A kit window under Wine: creation, outline, caption band, painting and real pointer input.
#include <gtest/gtest.h>

#include "kit/core/controls/option_ui.h"
#include "kit/core/window_model.h"
#include "kit_test_support.h"

namespace kit_test {
namespace {

class KitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window.CreateAt(100, 100), nullptr);
    hwnd = window.GetHWND();
    ::ShowWindow(hwnd, SW_SHOW);
    ::UpdateWindow(hwnd);
    PumpPending();
  }
  TestWindow window{L"kitTest.xml"};
  HWND hwnd = nullptr;
};

TEST_F(KitWindowTest, CreationBuildsTheTreeAtTheLayoutSizeBeforeInitWindow) {
  EXPECT_EQ(window.initOrder, (std::vector<std::wstring>{L"size:300x200", L"tree"}));
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 100);  // the position is kept
  EXPECT_EQ(rc.top, 100);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 300);  // no frame: the client area is the whole window
  EXPECT_EQ(client.bottom, 200);
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

TEST_F(KitWindowTest, ClassIsRegisteredWithArrowCursorAndNoIconOrBrush) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  ASSERT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), L"KitTestWindow", &wc));
  EXPECT_EQ(wc.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_EQ(wc.hIcon, nullptr);
  EXPECT_EQ(wc.hbrBackground, nullptr);
  EXPECT_EQ(wc.hCursor, ::LoadCursorW(nullptr, IDC_ARROW));
  // A second window of the same class: the existing registration counts as success.
  TestWindow second{L"kitDialog.xml"};
  EXPECT_NE(second.CreateAt(0, 0), nullptr);
}

TEST_F(KitWindowTest, RoundCornerCutsTheWindowOutline) {
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(hwnd, region), ERROR);
  EXPECT_FALSE(::PtInRegion(region, 0, 0));      // the corner pixel is cut away
  EXPECT_TRUE(::PtInRegion(region, 150, 0));     // the top edge is not
  EXPECT_TRUE(::PtInRegion(region, 299, 100));   // the right edge is inside
  EXPECT_TRUE(::PtInRegion(region, 150, 199));   // and so is the bottom edge
  EXPECT_FALSE(::PtInRegion(region, 299, 199));
  ::DeleteObject(region);
}

TEST_F(KitWindowTest, CaptionBandDragsExceptOverButtons) {
  auto hit = [&](int x, int y) {
    POINT pt{x, y};
    ::ClientToScreen(hwnd, &pt);
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  EXPECT_EQ(hit(50, 10), HTCAPTION);
  EXPECT_EQ(hit(275, 12), HTCLIENT);  // closebtn lies in the band
  EXPECT_EQ(hit(50, 40), HTCLIENT);   // below the band
}

TEST(KitWindowSizing, MinMaxInfoComesFromTheLayoutWithZeroMeaningTheWorkArea) {
  TestWindow dialog{L"kitDialog.xml", L"KitTestDialog"};
  ASSERT_NE(dialog.CreateAt(0, 0), nullptr);
  MINMAXINFO info{};
  ::SendMessageW(dialog.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.ptMinTrackSize.x, 200);
  EXPECT_EQ(info.ptMinTrackSize.y, 100);
  EXPECT_EQ(info.ptMaxTrackSize.x, 200);
  EXPECT_EQ(info.ptMaxTrackSize.y, work.bottom - work.top);  // maxinfo "200,0"
  // A window whose layout sets neither keeps the system's limits.
  TestWindow plain{L"kitTest.xml"};
  ASSERT_NE(plain.CreateAt(0, 0), nullptr);
  MINMAXINFO none{};
  none.ptMaxTrackSize = POINT{4321, 4321};
  ::SendMessageW(plain.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(none.ptMaxTrackSize.x, 4321);
}

TEST_F(KitWindowTest, PaintsFillsImagesTextAndBlendedColours) {
  // Page fill, button fill, the check box's normal image, a half-transparent red over white.
  EXPECT_EQ(ClientPixel(hwnd, 10, 190), 0xFFFFFFu);
  EXPECT_EQ(ClientPixel(hwnd, 85, 75), 0x1C91FFu);
  EXPECT_EQ(ClientPixel(hwnd, 20, 57), 0x333333u);  // icon_nor's opaque ring pixel
  EXPECT_EQ(ClientPixel(hwnd, 28, 58), 0xFFFFFFu);  // its transparent middle
  const uint32_t blended = ClientPixel(hwnd, 240, 165);
  EXPECT_EQ(blended >> 16, 0xFFu);
  EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 0x7F, 2);
  // The edit's 1-pixel border and its text colour somewhere inside its text rectangle.
  EXPECT_EQ(ClientPixel(hwnd, 100, 100), 0xD8D8D8u);
  EXPECT_EQ(ClientPixel(hwnd, 100, 101), 0xF6F8F9u);
  bool textSeen = false;
  for (int x = 24; x < 80 && !textSeen; ++x) {
    for (int y = 104; y < 126 && !textSeen; ++y) {
      const uint32_t p = ClientPixel(hwnd, x, y);
      textSeen = p != 0xF6F8F9u && (p >> 16) < 0xC0;
    }
  }
  EXPECT_TRUE(textSeen);
  // The button's 2,2 corners: its very corner pixel shows the page beneath.
  EXPECT_EQ(ClientPixel(hwnd, 80, 50), 0xFFFFFFu);
}

// The window keeps its last frame: what it shows again is that frame, with only what changed in
// the model composed anew.
TEST_F(KitWindowTest, RepaintShowsTheKeptFrameWithWhatChanged) {
  // Something outside the kit draws over the whole client area.
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const HDC dc = ::GetDC(hwnd);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::ReleaseDC(hwnd, dc);
  // Nothing changed in the model: the kept frame comes back as it was.
  ::InvalidateRect(hwnd, nullptr, FALSE);
  ::UpdateWindow(hwnd);
  EXPECT_EQ(ClientPixel(hwnd, 10, 190), 0xFFFFFFu);
  EXPECT_EQ(ClientPixel(hwnd, 85, 75), 0x1C91FFu);
  EXPECT_EQ(ClientPixel(hwnd, 20, 57), 0x333333u);
  EXPECT_EQ(ClientPixel(hwnd, 100, 100), 0xD8D8D8u);
  // One control changes: it shows its new state, the rest stays.
  auto* box = dynamic_cast<kit::COptionUI*>(window.Find(L"chk"));
  ASSERT_NE(box, nullptr);
  box->Selected(true);
  ::UpdateWindow(hwnd);
  EXPECT_EQ(ClientPixel(hwnd, 22, 58), 0x2393FFu) << std::hex << ClientPixel(hwnd, 22, 58);
  EXPECT_EQ(ClientPixel(hwnd, 85, 75), 0x1C91FFu);
  // Painted over once more, then asked for as a whole: the new state is part of the kept frame.
  const HDC again = ::GetDC(hwnd);
  ::FillRect(again, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::ReleaseDC(hwnd, again);
  ::InvalidateRect(hwnd, nullptr, FALSE);
  ::UpdateWindow(hwnd);
  EXPECT_EQ(ClientPixel(hwnd, 22, 58), 0x2393FFu);
  EXPECT_EQ(ClientPixel(hwnd, 10, 190), 0xFFFFFFu);
}

TEST_F(KitWindowTest, CheckBoxClickNotifiesClickWithTheOldStateThenSelectChanged) {
  ASSERT_TRUE(ClickAt(hwnd, 28, 58));
  ASSERT_TRUE(PumpUntil([&] { return window.events.size() >= 2; }));
  EXPECT_EQ(window.events, (std::vector<std::wstring>{L"click:chk:0", L"selectchanged:chk:1"}));
  ASSERT_TRUE(PumpUntil([&] { return ClientPixel(hwnd, 22, 58) == 0x2393FFu; }, 2000))
      << std::hex << ClientPixel(hwnd, 22, 58);  // icon_Select_hov under the pointer
  window.events.clear();
  ASSERT_TRUE(ClickAt(hwnd, 28, 58));
  ASSERT_TRUE(PumpUntil([&] { return window.events.size() >= 2; }));
  EXPECT_EQ(window.events, (std::vector<std::wstring>{L"click:chk:1", L"selectchanged:chk:0"}));
}

TEST_F(KitWindowTest, HotStateFollowsThePointer) {
  ASSERT_TRUE(MoveTo(hwnd, 28, 58));
  // Hot: icon_hov's blue ring; away again: icon_nor's grey.
  EXPECT_TRUE(PumpUntil([&] { return ClientPixel(hwnd, 20, 57) == 0x3EA8FFu; }, 2000))
      << std::hex << ClientPixel(hwnd, 20, 57);
  ASSERT_TRUE(MoveTo(hwnd, 150, 190));
  EXPECT_TRUE(PumpUntil([&] { return ClientPixel(hwnd, 20, 57) == 0x333333u; }, 2000));
  // A button's hot fill.
  ASSERT_TRUE(MoveTo(hwnd, 130, 66));
  EXPECT_TRUE(PumpUntil([&] { return ClientPixel(hwnd, 85, 75) == 0xFF0000u; }, 2000));
  // Leaving the window clears the hot state.
  ASSERT_TRUE(MoveTo(hwnd, 600, 600));
  EXPECT_TRUE(PumpUntil([&] { return ClientPixel(hwnd, 85, 75) == 0x1C91FFu; }, 2000));
}

TEST_F(KitWindowTest, PressOnOneControlAndReleaseOverAnotherIsNoClick) {
  POINT from{130, 66}, to{28, 58};
  ::ClientToScreen(hwnd, &from);
  ::ClientToScreen(hwnd, &to);
  ASSERT_TRUE(Xdotool(L"mousemove " + std::to_wstring(from.x) + L" " + std::to_wstring(from.y) +
                      L" mousedown 1 mousemove " + std::to_wstring(to.x) + L" " +
                      std::to_wstring(to.y) + L" mouseup 1"));
  PumpPending();
  EXPECT_TRUE(window.events.empty());
}

TEST_F(KitWindowTest, SpaceAndEnterOnAFocusedButtonClick) {
  kit::CControlUI* button = window.Find(L"btn");
  ASSERT_NE(button, nullptr);
  window.PM().Model().SetFocus(button);
  ::SetFocus(hwnd);
  ::SendMessageW(hwnd, WM_KEYDOWN, VK_SPACE, 0);
  ::SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(window.events, (std::vector<std::wstring>{L"click:btn", L"click:btn"}));
}

TEST_F(KitWindowTest, CloseButtonNameClosesTheWindowAndFinalMessageFollows) {
  ASSERT_TRUE(ClickAt(hwnd, 280, 18));
  EXPECT_TRUE(PumpUntil([&] { return window.finalMessage; }));
  EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
}  // namespace kit_test
