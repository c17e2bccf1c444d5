// A kit window in the system's high-contrast scheme under Wine: the scheme's colours (set with
// SetSysColors) reach the screen, the focus cue shows in them, and the skin comes back when the
// scheme is turned off, without a restart. Wine keeps no high-contrast state of its own
// (SPI_SETHIGHCONTRAST fails with ERROR_INVALID_SPI_VALUE and SPI_GETHIGHCONTRAST always reports
// it off), so the test stands in for the flag; the colours and the messages are the system's.
#include <gtest/gtest.h>

#include "kit/win32/high_contrast_scheme.h"
#include "kit_test_support.h"

namespace kit_test {
namespace {

bool g_on = false;
bool SchemeFlag() { return g_on; }

constexpr int kEntries[] = {COLOR_WINDOW,    COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                            COLOR_BTNFACE,   COLOR_BTNTEXT,    COLOR_HOTLIGHT,  COLOR_GRAYTEXT};
// High Contrast Black, as 0x00BBGGRR.
constexpr COLORREF kBlack[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(26, 235, 255), RGB(0, 0, 0),
                               RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 255, 0),  RGB(63, 242, 63)};

class KitHighContrastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < std::size(kEntries); ++i) saved[i] = ::GetSysColor(kEntries[i]);
    kit::SetHighContrastFlagForTests(&SchemeFlag);
    g_on = false;
    ASSERT_NE(window.CreateAt(100, 100), nullptr);
    hwnd = window.GetHWND();
    ::ShowWindow(hwnd, SW_SHOW);
    ::UpdateWindow(hwnd);
    PumpPending();
  }
  void TearDown() override {
    g_on = false;
    ::SetSysColors(static_cast<int>(std::size(kEntries)), kEntries, saved);
    kit::SetHighContrastFlagForTests(nullptr);
    PumpPending();
  }
  bool Shows(int x, int y, uint32_t rgb) {
    return PumpUntil([&] { return ClientPixel(hwnd, x, y) == rgb; }, 3000);
  }
  TestWindow window{L"kitTest.xml"};
  HWND hwnd = nullptr;
  COLORREF saved[std::size(kEntries)] = {};
};

TEST_F(KitHighContrastTest, TheSchemeIsDrawnAndTheSkinComesBackWithoutARestart) {
  ASSERT_TRUE(Shows(10, 190, 0xFFFFFFu)) << "the skin's white page";
  ASSERT_TRUE(Shows(85, 75, 0x1C91FFu)) << "its blue button";

  // The system's colours alone change nothing while the scheme is off.
  ASSERT_TRUE(::SetSysColors(static_cast<int>(std::size(kEntries)), kEntries, kBlack));
  PumpPending();
  EXPECT_TRUE(Shows(10, 190, 0xFFFFFFu));
  EXPECT_TRUE(Shows(85, 75, 0x1C91FFu));

  // On: the window and the button face are black, the button's outline white.
  g_on = true;
  ::SendMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  EXPECT_TRUE(Shows(10, 190, 0x000000u)) << std::hex << ClientPixel(hwnd, 10, 190);
  EXPECT_TRUE(Shows(85, 75, 0x000000u)) << std::hex << ClientPixel(hwnd, 85, 75);
  EXPECT_TRUE(Shows(80, 66, 0xFFFFFFu)) << std::hex << ClientPixel(hwnd, 80, 66);
  bool textInWindowText = false;
  for (int x = 20; x < 120 && !textInWindowText; ++x) {
    for (int y = 152; y < 178 && !textInWindowText; ++y) textInWindowText = ClientPixel(hwnd, x, y) == 0xFFFFFFu;
  }
  EXPECT_TRUE(textInWindowText) << "the title in the window text colour";

  // The focus cue round the box, in the window text colour on the window's black.
  ::SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(Shows(18, 58, 0xFFFFFFu)) << std::hex << ClientPixel(hwnd, 18, 58);

  // New colours of the scheme are followed too.
  const COLORREF blue = RGB(0, 0, 128);
  const int window = COLOR_WINDOW;
  ASSERT_TRUE(::SetSysColors(1, &window, &blue));
  EXPECT_TRUE(Shows(10, 190, 0x000080u)) << std::hex << ClientPixel(hwnd, 10, 190);

  // Off again: the skin, and the cue in the skin's colours.
  g_on = false;
  ::SendMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  EXPECT_TRUE(Shows(10, 190, 0xFFFFFFu));
  EXPECT_TRUE(Shows(85, 75, 0x1C91FFu));
  EXPECT_TRUE(Shows(18, 58, 0x000000u)) << "the kit's default cue colour on white: black";
}

TEST(KitHighContrastWine, WineKeepsNoHighContrastState) {
  HIGHCONTRASTW scheme{};
  scheme.cbSize = sizeof(scheme);
  scheme.dwFlags = HCF_HIGHCONTRASTON;
  const BOOL set = ::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(scheme), &scheme, 0);
  HIGHCONTRASTW read{};
  read.cbSize = sizeof(read);
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(read), &read, 0));
  if (set) {
    // A Wine that has learnt it: then the flag must read back, and is put back off.
    EXPECT_NE(read.dwFlags & HCF_HIGHCONTRASTON, 0u);
    scheme.dwFlags = 0;
    ::SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(scheme), &scheme, 0);
  } else {
    EXPECT_EQ(read.dwFlags & HCF_HIGHCONTRASTON, 0u);
  }
}

}  // namespace
}  // namespace kit_test
