// Modal runs, DPI changes, the drop shadow and centring of kit windows under Wine.
#include <gtest/gtest.h>

#include "kit/core/controls/control_ui.h"
#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"
#include "kit/win32/dpi.h"
#include "kit/win32/font_cache.h"
#include "kit/win32/image_cache.h"
#include "kit/win32/shadow_window.h"
#include "kit_test_support.h"

namespace kit_test {
namespace {

// Screen coordinates of the whole window, frame included.
RECT WindowRect(HWND window) {
  RECT rc{};
  ::GetWindowRect(window, &rc);
  return rc;
}

class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(owner.CreateAt(200, 200), nullptr);
    ::ShowWindow(owner.GetHWND(), SW_SHOW);
    PumpPending();
  }
  // A member, so it outlives the dialogs that the tests create as locals with this window as
  // owner.
  TestWindow owner{L"kitTest.xml"};
};

TEST_F(ModalTest, ReturnsTheCodeGivenToCloseAndReenablesTheOwnerFirst) {
  TestWindow dialog{L"kitDialog.xml", L"KitTestDialog"};
  ASSERT_NE(dialog.CreateAt(0, 0, owner.GetHWND()), nullptr);
  bool ownerDisabledDuringRun = false;
  bool ownerEnabledAtDestroy = false;
  // The owner must be enabled before the dialog goes: Windows cannot activate a disabled window,
  // so the activation would pass to some other one.
  dialog.onCustom = [&](UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY) ownerEnabledAtDestroy = ::IsWindowEnabled(owner.GetHWND()) != FALSE;
  };
  // Runs inside the modal loop. Each notification overwrites the flag, so the last one decides
  // what the test sees.
  dialog.onNotify = [&](kit::TNotifyUI& msg) {
    ownerDisabledDuringRun = !::IsWindowEnabled(owner.GetHWND());
    if (msg.sType == kit::kNotifyClick) dialog.Close(7);
  };
  dialog.CenterWindow();
  ::PostMessageW(dialog.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
  // The Return key above is posted, not sent, so it waits in the queue until ShowModal dispatches
  // it. By then the button has the focus, and the key becomes the click that calls Close(7).
  dialog.PM().Model().SetFocus(dialog.Find(L"btnOk"));
  EXPECT_EQ(dialog.ShowModal(), 7u);
  EXPECT_TRUE(ownerDisabledDuringRun);
  EXPECT_TRUE(ownerEnabledAtDestroy);
  EXPECT_TRUE(dialog.finalMessage);
  EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
}

TEST_F(ModalTest, QuitDuringTheRunEndsItAndIsPostedAgain) {
  TestWindow dialog{L"kitDialog.xml", L"KitTestDialog"};
  ASSERT_NE(dialog.CreateAt(0, 0, owner.GetHWND()), nullptr);
  ::PostQuitMessage(5);
  // The quit is already pending, so the modal loop meets it without any input to the dialog.
  dialog.ShowModal();
  EXPECT_TRUE(::IsWindow(dialog.GetHWND()));  // the quit does not close the window
  EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
  MSG msg{};
  // Also takes the quit out of the queue; left there, it would cut short the next PumpUntil on
  // this thread.
  ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(ModalTest, CentresOverTheOwnerInsideTheWorkArea) {
  TestWindow dialog{L"kitDialog.xml", L"KitTestDialog"};
  ASSERT_NE(dialog.CreateAt(0, 0, owner.GetHWND()), nullptr);
  dialog.CenterWindow();
  const RECT o = WindowRect(owner.GetHWND());
  const RECT d = WindowRect(dialog.GetHWND());
  // The owner is 300 x 200 at 200,200 and the dialog 200 x 100, so the dialog lands at 250,250.
  EXPECT_EQ(d.left, o.left + (300 - 200) / 2);
  EXPECT_EQ(d.top, o.top + (200 - 100) / 2);
  EXPECT_EQ(d.right - d.left, 200);
  // Owner pushed past the screen's corner: the dialog stays inside the work area.
  ::SetWindowPos(owner.GetHWND(), nullptr, -250, -150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Plain centring would now give -250 + 50 = -200 and -150 + 50 = -100, both off the screen, so
  // the position has to be clamped to the work area.
  dialog.CenterWindow();
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT inside = WindowRect(dialog.GetHWND());
  EXPECT_EQ(inside.left, work.left);
  EXPECT_EQ(inside.top, work.top);
}

class DpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window.CreateAt(40, 60), nullptr);
    ::ShowWindow(window.GetHWND(), SW_SHOW);
    PumpPending();
  }
  TestWindow window{L"kitTest.xml"};
};

TEST_F(DpiTest, SetDpiRescalesSizeFontsAndLayoutWithTheTopLeftFixed) {
  window.PM().SetDPI(144);
  // 144 / 96 DPI is 150 %, which takes the 300 x 200 window to 450 x 300.
  EXPECT_EQ(window.PM().GetScale(), 150);
  RECT rc = WindowRect(window.GetHWND());
  EXPECT_EQ(rc.left, 40);
  EXPECT_EQ(rc.top, 60);
  EXPECT_EQ(rc.right - rc.left, 450);
  EXPECT_EQ(rc.bottom - rc.top, 300);
  const LOGFONTW lf =
      kit::MakeLogFont(window.PM().Model().ResolveFont(2), window.PM().GetScale());
  // A negative lfHeight asks for the character height without the internal leading.
  EXPECT_EQ(lf.lfHeight, -30);  // size 20 at 150 %
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  EXPECT_STREQ(lf.lfFaceName, L"微软雅黑");
  PumpPending();
  const kit::Rect pos = window.Find(L"btn")->GetPos();
  // The button sits at 80,50 and is 100 wide at 100 %; each value is multiplied by 1.5.
  EXPECT_EQ(pos.left, 120);
  EXPECT_EQ(pos.top, 75);
  EXPECT_EQ(pos.Width(), 150);
  // Truncated integer arithmetic: 450 x 125 / 150 = 375, 300 x 125 / 150 = 250.
  window.PM().SetDPI(120);
  // The new size is worked out from the current 450 x 300, not from the layout's original size, so
  // the order of the two SetDPI calls matters.
  rc = WindowRect(window.GetHWND());
  EXPECT_EQ(rc.right - rc.left, 375);
  EXPECT_EQ(rc.bottom - rc.top, 250);
}

TEST_F(DpiTest, ScaleChangeDropsTheCachedImages) {
  PumpPending();
  // At 100 % the check box shows icon_nor.png, whose pixel there is not the ring's.
  EXPECT_NE(ClientPixel(window.GetHWND(), 40, 116), 0x333333u);
  // The same client point is read again after the change. UpdateWindow paints before it returns,
  // so no pumping is needed before the pixel is read.
  window.PM().SetDPI(192);
  ::UpdateWindow(window.GetHWND());
  // At 200 % the 32 x 32 check box shows icon_nor@200.png: its left ring pixel is opaque grey.
  EXPECT_EQ(ClientPixel(window.GetHWND(), 40, 116), 0x333333u);
}

TEST_F(DpiTest, SetDpiAtTheScaleInUseChangesNothing) {
  // Finishes the layout and painting still due from showing the window; otherwise the last two
  // checks could fail for work that SetDPI did not cause.
  PumpPending();
  const HWND hwnd = window.GetHWND();
  const RECT before = WindowRect(hwnd);
  // 96 DPI is 100 %, the scale the window already has.
  window.PM().SetDPI(96);
  EXPECT_EQ(window.PM().GetScale(), 100);
  const RECT after = WindowRect(hwnd);
  EXPECT_TRUE(::EqualRect(&before, &after));
  EXPECT_FALSE(window.PM().Model().IsLayoutNeeded());
  EXPECT_FALSE(::GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(DpiTest, ImagesAreDecodedOncePerScaleForTheWholeProcess) {
  PumpPending();
  // Two windows' caches, and a cache dropped by a scale change, get the very same pixels.
  kit::ImageCache first(kit::ResourceStore::Process());
  // Both caches sit on the process-wide store. The checks below compare addresses, not contents,
  // so a second decode would fail them even with equal pixels.
  kit::ImageCache second(kit::ResourceStore::Process());
  const kit::PixelImage* at200 = first.Get(L"img\\icon_nor.png", 200);
  ASSERT_NE(at200, nullptr);
  EXPECT_EQ(second.Get(L"img\\icon_nor.png", 200), at200);
  first.Clear();
  // The same address after Clear shows that the pixels live outside the cache that was emptied.
  EXPECT_EQ(first.Get(L"img\\icon_nor.png", 200), at200);
  EXPECT_NE(first.Get(L"img\\icon_nor.png", 100), at200) << "another member, icon_nor.png";
  // Going to 200 %, back to 100 % and to 200 % again makes the window drop its images and fetch
  // them anew at each step.
  window.PM().SetDPI(192);
  ::UpdateWindow(window.GetHWND());
  window.PM().SetDPI(96);
  ::UpdateWindow(window.GetHWND());
  window.PM().SetDPI(192);
  ::UpdateWindow(window.GetHWND());
  // A second window of the same layout draws the same images.
  TestWindow other{L"kitTest.xml"};
  ASSERT_NE(other.CreateAt(400, 60), nullptr);
  ::ShowWindow(other.GetHWND(), SW_SHOW);
  other.PM().SetDPI(192);
  ::UpdateWindow(other.GetHWND());
  PumpPending();
  EXPECT_EQ(ClientPixel(other.GetHWND(), 40, 116), 0x333333u);  // icon_nor@200.png's ring
}

TEST_F(DpiTest, MaximisedWindowKeepsItsSize) {
  ::ShowWindow(window.GetHWND(), SW_MAXIMIZE);
  PumpPending();
  const RECT before = WindowRect(window.GetHWND());
  window.PM().SetDPI(192);
  // A maximised window's size belongs to the screen, so only the scale of its content may change.
  const RECT after = WindowRect(window.GetHWND());
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(window.PM().GetScale(), 200);
}

TEST(DpiQuery, PrimaryMonitorDpiIsTheScreensLogPixels) {
  // The prefix is set to 96 DPI.
  EXPECT_EQ(kit::QueryPrimaryMonitorDpi(), 96);
}

class ShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window.CreateAt(120, 140), nullptr);
    ::ShowWindow(window.GetHWND(), SW_SHOW);
    PumpPending();
    // The shadow appears only after the first frame, so it is looked up once messages have been
    // pumped.
    shadow = ShadowOf(window.GetHWND());
    ASSERT_NE(shadow, nullptr);
  }
  TestWindow window{L"kitTest.xml"};
  HWND shadow = nullptr;
};

TEST_F(ShadowTest, IsAnOwnedClickThroughLayeredPopupJustBehindTheWindow) {
  EXPECT_EQ(::GetWindow(shadow, GW_OWNER), window.GetHWND());
  const LONG ex = ::GetWindowLongW(shadow, GWL_EXSTYLE);
  const LONG wanted = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  // Masked, so further extended styles on the shadow do not matter.
  EXPECT_EQ(ex & wanted, wanted);
  EXPECT_TRUE(::IsWindowVisible(shadow));
  const RECT rc = WindowRect(shadow);
  // The shadow reaches 14 pixels beyond the window on each side: 106,126 to 434,354 for a 300 x
  // 200 window at 120,140.
  EXPECT_EQ(rc.left, 120 - 14);
  EXPECT_EQ(rc.top, 140 - 14);
  EXPECT_EQ(rc.right, 120 + 300 + 14);
  EXPECT_EQ(rc.bottom, 140 + 200 + 14);
  // Asked to go right after the window; the system keeps an owned window next to its owner
  // (Windows: above it). Its middle is empty, so the window shows through either way.
  EXPECT_TRUE(::GetWindow(window.GetHWND(), GW_HWNDNEXT) == shadow ||
              ::GetWindow(window.GetHWND(), GW_HWNDPREV) == shadow);
}

// The whole first frame is there as soon as the window is shown, before any message is
// dispatched; the shadow comes after it.
TEST(FirstFrame, IsPaintedAsTheWindowIsShownAndTheShadowFollows) {
  TestWindow window{L"kitTest.xml"};
  ASSERT_NE(window.CreateAt(160, 180), nullptr);
  const HWND hwnd = window.GetHWND();
  // Checked before the window is shown, after it is shown and after pumping: the shadow may exist
  // only at the third point.
  EXPECT_EQ(ShadowOf(window.GetHWND()), nullptr);
  ::ShowWindow(hwnd, SW_SHOW);
  EXPECT_EQ(ClientPixel(hwnd, 90, 60), 0x1C91FFu);    // the button
  EXPECT_EQ(ClientPixel(hwnd, 150, 30), 0xFFFFFFu);   // the background
  // Red stays at 255, while the white's green and blue drop to 127, which is 0x7F.
  EXPECT_EQ(ClientPixel(hwnd, 240, 165), 0xFF7F7Fu);  // half-transparent red over white
  // An empty update region means that nothing is left to paint, although no message has been
  // pumped yet.
  EXPECT_FALSE(::GetUpdateRect(hwnd, nullptr, FALSE));
  EXPECT_EQ(ShadowOf(window.GetHWND()), nullptr);
  PumpPending();
  const HWND shadow = ShadowOf(window.GetHWND());
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(::IsWindowVisible(shadow));
  const RECT rc = WindowRect(shadow);
  EXPECT_EQ(rc.left, 160 - 14);
  EXPECT_EQ(rc.top, 180 - 14);
  EXPECT_EQ(rc.right, 160 + 300 + 14);
}

TEST_F(ShadowTest, FollowsMovesAndSizeAndHidesWithTheWindow) {
  ::SetWindowPos(window.GetHWND(), nullptr, 300, 310, 320, 220, SWP_NOZORDER | SWP_NOACTIVATE);
  // Read without pumping, so the shadow must have moved within the SetWindowPos call. Its corner
  // is 300 - 14 = 286 and 310 - 14 = 296, and 28 is the margin on both sides together.
  RECT rc = WindowRect(shadow);
  EXPECT_EQ(rc.left, 286);
  EXPECT_EQ(rc.top, 296);
  EXPECT_EQ(rc.right - rc.left, 320 + 28);
  EXPECT_EQ(rc.bottom - rc.top, 220 + 28);
  ::ShowWindow(window.GetHWND(), SW_MINIMIZE);
  EXPECT_FALSE(::IsWindowVisible(shadow));
  ::ShowWindow(window.GetHWND(), SW_RESTORE);
  EXPECT_TRUE(::IsWindowVisible(shadow));
  ::ShowWindow(window.GetHWND(), SW_MAXIMIZE);
  // A maximised window has no shadow on show, just like a minimised one.
  EXPECT_FALSE(::IsWindowVisible(shadow));
  ::ShowWindow(window.GetHWND(), SW_RESTORE);
  ::ShowWindow(window.GetHWND(), SW_HIDE);
  // The window is restored before it is hidden, because hiding it while maximised would prove
  // nothing: the shadow is already hidden then.
  EXPECT_FALSE(::IsWindowVisible(shadow));
}

}  // namespace
}  // namespace kit_test
