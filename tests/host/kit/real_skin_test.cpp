// The real skin from the real archive, as the wizard and both dialogs build it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/focus_order.h"
#include "kit/core/resource_store.h"
#include "kit/core/values.h"
#include "kit/core/window_model.h"
#include "paint_inspect.h"

namespace kit {
namespace {

using kit_test::Candidates;
using kit_test::OpsOfKind;

// Loads the skin archive once and checks what the window model makes of its layouts. A test builds
// a WindowModel from a layout, lays it out in scaled pixels, changes state through controls or
// mouse calls, then reads positions or the operations returned by CollectPaint. The store is
// shared by all tests, while each test has its own model. After a page or visibility change,
// LayoutIfNeeded runs before positions or paint are read. Wizard tests repeat at several scales;
// the dialog tests choose their own.
const ResourceStore& Skin() {
  // The initialiser runs on the first call only. The store is never deleted, so references to it
  // stay valid until the process ends.
  static ResourceStore* store = [] {
    auto* s = new ResourceStore;
    std::ifstream file(PH_SKIN_ZIP_PATH, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. If the file
    // cannot be opened the vector is empty, and the Exists check in SetUp then reports the path.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    s->Register(bytes.data(), bytes.size());
    return s;
  }();
  return *store;
}

// The escapes make the value independent of the source encoding. A hex escape takes in every hex
// digit that follows, so take care when adding plain letters after one.
const std::wstring kYaHei = L"\x5FAE\x8F6F\x96C5\x9ED1";  // 微软雅黑

// x, y, w, h in logical pixels, placed from the window's top-left corner.
struct Placed {
  const wchar_t* name;
  int x, y, w, h;
};

// Position and size are scaled separately and then added, so rounding happens twice. At 125 %, y
// 114 and h 30 give 142.5 and 37.5, each rounded by itself; the bottom therefore need not equal
// 144 scaled directly, which is 180.
Rect Expected(const Placed& p, int scale) {
  const int left = ScaleValue(p.x, scale);
  const int top = ScaleValue(p.y, scale);
  return Rect{left, top, left + ScaleValue(p.w, scale), top + ScaleValue(p.h, scale)};
}

// The parameter is the scale in percent. GoogleTest makes a new fixture for each test and scale,
// so page, hover and visibility changes do not carry over.
class WizardTest : public ::testing::TestWithParam<int> {
 protected:
  // The scale is set before the layout is built, so the window attributes are read at that scale.
  // A failed assertion here keeps the test body from running on an unbuilt model.
  void SetUp() override {
    ASSERT_TRUE(Skin().Exists(L"installDlg.xml")) << PH_SKIN_ZIP_PATH;
    model.SetScale(GetParam());
    ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
    LayoutAt(400);
  }
  // Takes the height in logical pixels; the width is always 600. A height of 400 is the folded
  // window, 560 the one with the custom install band open.
  void LayoutAt(int logicalHeight) {
    model.Layout(ScaleValue(600, GetParam()), ScaleValue(logicalHeight, GetParam()));
  }
  CControlUI* Find(const wchar_t* name) { return model.FindControl(name); }
  int S(int v) const { return ScaleValue(v, GetParam()); }

  WindowModel model;
};

TEST_P(WizardTest, WindowAndFonts) {
  const WindowAttributes& a = model.GetWindowAttributes();
  EXPECT_EQ(a.size, (Size{S(600), S(400)}));
  // The right value of 0 does not make the band empty: CaptionBand below finds x 599 inside it.
  // Only the height, 60, is scaled here.
  EXPECT_EQ(model.GetCaption(), (Rect{0, 0, 0, S(60)}));
  EXPECT_FALSE(a.roundCorner);
  EXPECT_FALSE(a.minInfo);
  EXPECT_FALSE(a.maxInfo);
  EXPECT_TRUE(a.showShadow);
  EXPECT_EQ(a.shadowImage.file, L"bk_shadow.png");
  // Unlike the window size, the shadow size and its corners stay in logical pixels at every scale.
  EXPECT_EQ(a.shadowSize, 14);
  EXPECT_EQ(a.shadowCorner, (Rect{14, 14, 14, 14}));

  // An unknown id falls back to the default font, which is font 2 here. The warning dialog has no
  // default and gets null instead.
  EXPECT_EQ(model.ResolveFont(5), model.GetDefaultFont()) << "no fifth font";
  const struct {
    int id, size;
    bool underline, isDefault;
  } expected[] = {{1, 24, false, false}, {2, 14, false, true}, {3, 14, true, false}, {4, 12, false, false}};
  for (const auto& e : expected) {
    ASSERT_NE(model.ResolveFont(e.id), nullptr) << e.id;
    const FontSpec& f = *model.ResolveFont(e.id);
    EXPECT_EQ(f.id, e.id);
    EXPECT_EQ(f.face, kYaHei);
    // The stored size is the logical one: it is the same at 100, 150 and 200 %.
    EXPECT_EQ(f.size, e.size);
    EXPECT_EQ(f.underline, e.underline);
    EXPECT_FALSE(f.bold);
    EXPECT_EQ(f.isDefault, e.isDefault);
  }
  ASSERT_NE(model.GetDefaultFont(), nullptr);
  EXPECT_EQ(model.GetDefaultFont()->id, 2);
}

TEST_P(WizardTest, ThreePagesFirstShown) {
  auto* tab = dynamic_cast<CTabLayoutUI*>(Find(L"wizardTab"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(std::string(model.GetRoot()->GetClass()), "CVerticalLayoutUI");
  EXPECT_EQ(tab->GetCount(), 3);
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_TRUE(tab->GetItemAt(0)->IsVisible());
  EXPECT_FALSE(tab->GetItemAt(1)->IsVisible());
  EXPECT_FALSE(tab->GetItemAt(2)->IsVisible());
  EXPECT_EQ(tab->GetPos(), (Rect{0, 0, S(600), S(400)}));
  EXPECT_TRUE(Find(L"btnAction")->IsVisible());
  // The progress bar sits on page 1, so it counts as not visible because its page is hidden.
  // IsOwnVisible, used further down, reads the control's own flag.
  EXPECT_FALSE(Find(L"progressInstall")->IsVisible());
  EXPECT_FALSE(Find(L"btnUse")->IsVisible());
}

// Page 0 stays selected throughout, so this also shows that controls on hidden pages are given
// places. The same goes for controls from y 426 down, which lie below the folded window's 400
// pixels.
TEST_P(WizardTest, NamedControlsAndTheirPlaces) {
  const Placed controls[] = {
      {L"btnClose", 572, 16, 12, 12},          {L"btnAction", 218, 251, 164, 46},
      {L"chkAgree", 23, 363, 16, 16},          {L"btnAgreement", 135, 363, 56, 16},
      {L"btnPrivacyPolicy", 215, 363, 56, 16}, {L"btnCustomInstall", 482, 360, 89, 17},
      {L"editInstallPath", 92, 426, 380, 30},  {L"btnBrowse", 490, 426, 80, 30},
      {L"chkDesktopShortcut", 92, 478, 16, 16}, {L"chkTaskbarShortcut", 330, 478, 16, 16},
      {L"chkStartMenuShortcut", 92, 508, 16, 16}, {L"chkUserExperienceProgram", 330, 508, 16, 16},
      {L"btnCloseInstalling", 572, 16, 12, 12}, {L"lblInstalling", 40, 316, 480, 16},
      {L"progressInstall", 40, 342, 520, 8},   {L"progressLabel", 531, 316, 50, 14},
      {L"btnRetry", 480, 360, 80, 30},         {L"btnClose_successpage", 572, 16, 12, 12},
      {L"btnUse", 218, 250, 164, 46},
  };
  const struct {
    const wchar_t* name;
    const char* className;
  } classes[] = {{L"btnClose", "CButtonUI"},        {L"chkAgree", "CCheckBoxUI"},
                 {L"editInstallPath", "CEditUI"},   {L"progressInstall", "CProgressUI"},
                 {L"progressLabel", "CLabelUI"},    {L"btnCustomInstall", "CCheckBoxUI"}};
  // The retry button is placed where a failure shows it.
  Find(L"btnRetry")->SetVisible(true);
  // A control hidden by its own flag needs a new layout pass after it is shown; its place is only
  // compared after that.
  model.LayoutIfNeeded();
  for (const auto& c : controls) {
    CControlUI* control = Find(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->GetPos(), Expected(c, GetParam())) << c.name;
  }
  // btnCustomInstall is a check box in spite of its name. Other tests cast it to COptionUI without
  // a check and rely on this class.
  for (const auto& c : classes) EXPECT_STREQ(Find(c.name)->GetClass(), c.className);
  // The page containers of pages 1 and 2 have their fixed size at the page's corner.
  EXPECT_EQ(Find(L"progressInstall")->GetParent()->GetPos(), (Rect{0, 0, S(600), S(400)}));
  // Unfolded, the lower band keeps its places.
  LayoutAt(560);
  EXPECT_EQ(Find(L"editInstallPath")->GetPos(), Expected({L"", 92, 426, 380, 30}, GetParam()));
}

TEST_P(WizardTest, InitialStates) {
  EXPECT_FALSE(static_cast<COptionUI*>(Find(L"chkAgree"))->IsSelected());
  EXPECT_FALSE(static_cast<COptionUI*>(Find(L"btnCustomInstall"))->IsSelected());
  for (const wchar_t* name : {L"chkDesktopShortcut", L"chkTaskbarShortcut", L"chkStartMenuShortcut",
                              L"chkUserExperienceProgram"}) {
    // The four shortcut and programme boxes start ticked, while the agreement box and the custom
    // install toggle start clear.
    EXPECT_TRUE(static_cast<COptionUI*>(Find(name))->IsSelected()) << name;
  }
  auto* bar = static_cast<CProgressUI*>(Find(L"progressInstall"));
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(bar->GetMinValue(), 0);
  EXPECT_EQ(bar->GetMaxValue(), 100);
  EXPECT_EQ(Find(L"progressLabel")->GetText(), L"0%");
  EXPECT_EQ(Find(L"editInstallPath")->GetText(), L"C:\\Program Files\\");
  EXPECT_EQ(Find(L"btnAction")->GetText(), L"\x7ACB\x5373\x5B89\x88C5");  // 立即安装
  auto* edit = static_cast<CEditUI*>(Find(L"editInstallPath"));
  EXPECT_EQ(edit->GetNativeBkColor(), 0xFFF6F8F9u);
  EXPECT_EQ(edit->GetBkColor(), 0xFFF6F8F9u);
  // Padding 8,0,8,0 and an ellipsis at the end, for the text drawn and the system's box alike.
  LayoutAt(560);
  const Rect box = edit->GetPos();
  // Only left and right are padded. At 150 %, S(8) is 12, so the text starts 12 pixels in and ends
  // 12 pixels before the right edge.
  EXPECT_EQ(edit->GetTextRect(), (Rect{box.left + S(8), box.top, box.right - S(8), box.bottom}));
  // The paint area must be 560 high: the edit box starts at y 426 and would give no operations in
  // the folded area.
  const PaintList ops = model.CollectPaint(Rect{0, 0, S(600), S(560)});
  const auto texts = OpsOfKind<TextOp>(ops, edit);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->rect, edit->GetTextRect());
  EXPECT_TRUE(texts[0]->endEllipsis);
}

// The installing page's close icon is the options page's; the retry button is a blue button
// like the browse button, hidden until a failure; nothing on the page overlaps another control
// except the icon on the banner it is drawn over.
TEST_P(WizardTest, InstallingPageCloseIconAndRetryButton) {
  auto* close = static_cast<CButtonUI*>(Find(L"btnCloseInstalling"));
  auto* optionsClose = static_cast<CButtonUI*>(Find(L"btnClose"));
  auto* retry = static_cast<CButtonUI*>(Find(L"btnRetry"));
  auto* browse = static_cast<CButtonUI*>(Find(L"btnBrowse"));
  ASSERT_NE(close, nullptr);
  ASSERT_NE(retry, nullptr);
  EXPECT_STREQ(close->GetClass(), "CButtonUI");
  EXPECT_STREQ(retry->GetClass(), "CButtonUI");
  // Page 0 is showing, so IsVisible would be false for both buttons. The own flag separates the
  // close icon, hidden with its page, from the retry button, hidden by itself.
  EXPECT_TRUE(close->IsOwnVisible());
  EXPECT_FALSE(retry->IsOwnVisible());
  EXPECT_EQ(retry->GetText(), L"\x91CD\x8BD5");  // 重试

  auto* tab = static_cast<CTabLayoutUI*>(Find(L"wizardTab"));
  tab->SelectItem(0);
  model.LayoutIfNeeded();
  PaintList ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  const std::wstring optionsIcon = Candidates(*OpsOfKind<ImageOp>(ops, optionsClose).at(0));
  model.OnMouseMove(Point{optionsClose->GetPos().left + 1, optionsClose->GetPos().top + 1});
  const PaintList hotOptions = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  // Takes the pointer off the icon before the page changes. Both close icons sit at (572, 16), so
  // a pointer left there would be over the installing page's icon when its normal image is read.
  model.OnMouseMove(Point{0, S(399)});
  tab->SelectItem(1);
  model.LayoutIfNeeded();
  ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  // On the banner the cross is white (its own images), the options page's stays dark.
  EXPECT_EQ(optionsIcon, L"img\\icon_close_nor.png");
  EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(ops, close).at(0)), L"img\\icon_close_light_nor.png");
  EXPECT_TRUE(kit_test::OpsOf(ops, retry).empty()) << "hidden until a failure";
  const Point over{close->GetPos().left + 1, close->GetPos().top + 1};
  model.OnMouseMove(over);
  ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  // Candidates are listed in order of preference: the hover image first, then the normal one as
  // fallback.
  EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(hotOptions, optionsClose).at(0)),
            L"img\\icon_close_hov.png|img\\icon_close_nor.png");
  EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(ops, close).at(0)),
            L"img\\icon_close_light_hov.png|img\\icon_close_light_nor.png");
  // The icon covers y 16 to 28, inside the 60-pixel caption band, so the band has to leave it out
  // or a press there would drag the window.
  EXPECT_FALSE(model.IsCaption(over, Size{S(600), S(400)})) << "the icon does not drag";
  model.OnMouseMove(Point{0, S(399)});

  retry->SetVisible(true);
  model.LayoutIfNeeded();
  ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  EXPECT_EQ(kit_test::KindsOf(ops, retry), "fill,text");
  EXPECT_EQ(OpsOfKind<FillOp>(ops, retry).at(0)->argb, browse->GetBkColor());
  EXPECT_EQ(OpsOfKind<TextOp>(ops, retry).at(0)->rgb, 0xFFFFFFu);
  EXPECT_EQ(retry->GetFont(), browse->GetFont());
  // Copied now, because ops holds the installing page and the browse button is on the options
  // page, which is painted separately below.
  const Size retryRound = kit_test::OpsOf(ops, retry).at(0)->roundClip;
  tab->SelectItem(0);
  // The browse button is at y 426 to 456 and is painted only in the unfolded window.
  LayoutAt(560);
  const PaintList optionsOps = model.CollectPaint(Rect{0, 0, S(600), S(560)});
  ASSERT_FALSE(kit_test::OpsOf(optionsOps, browse).empty());
  EXPECT_EQ(retryRound, kit_test::OpsOf(optionsOps, browse).at(0)->roundClip)
      << "the same rounded corners";
  EXPECT_NE(retryRound, (Size{0, 0}));
  EXPECT_EQ(retry->GetFixedWidth(), browse->GetFixedWidth());
  EXPECT_EQ(retry->GetFixedHeight(), browse->GetFixedHeight());

  const Rect page = Find(L"progressInstall")->GetParent()->GetPos();
  const wchar_t* const onPage[] = {L"btnCloseInstalling", L"lblInstalling", L"progressInstall",
                                   L"progressLabel", L"btnRetry"};
  for (const wchar_t* a : onPage) {
    const Rect ra = Find(a)->GetPos();
    EXPECT_TRUE(ra.left >= page.left && ra.top >= page.top && ra.right <= page.right &&
                ra.bottom <= page.bottom)
        << a << " lies outside the page";
    for (const wchar_t* b : onPage) {
      // Both loops walk the same array, so comparing the pointers is enough to skip a control's
      // comparison with itself.
      if (a == b) continue;
      const Rect rb = Find(b)->GetPos();
      // The comparisons are strict, so controls that merely touch do not count as overlapping. The
      // label, for instance, ends at x 480 + 40 = 520 and the percentage starts at 531, so they
      // pass although both start at y 316.
      const bool overlap = ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom &&
                           rb.top < ra.bottom;
      EXPECT_FALSE(overlap) << a << " overlaps " << b;
    }
  }
  retry->SetVisible(false);
}

// CollectPaint leaves out controls that lie wholly outside the given area. The toggle at y 360 and
// the agreement box at 363 fall inside 400; the edit box at 426 and the shortcut box at 478 do
// not.
TEST_P(WizardTest, LowerBandDrawnOnlyWhenUnfolded) {
  const Rect folded{0, 0, S(600), S(400)};
  PaintList ops = model.CollectPaint(folded);
  EXPECT_TRUE(kit_test::OpsOf(ops, Find(L"editInstallPath")).empty());
  EXPECT_TRUE(kit_test::OpsOf(ops, Find(L"chkDesktopShortcut")).empty());
  EXPECT_FALSE(kit_test::OpsOf(ops, Find(L"btnCustomInstall")).empty());
  EXPECT_FALSE(kit_test::OpsOf(ops, Find(L"chkAgree")).empty());
  EXPECT_TRUE(kit_test::OpsOf(ops, Find(L"progressInstall")).empty()) << "hidden page";

  LayoutAt(560);
  ops = model.CollectPaint(Rect{0, 0, S(600), S(560)});
  EXPECT_FALSE(kit_test::OpsOf(ops, Find(L"editInstallPath")).empty());
  auto boxes = OpsOfKind<ImageOp>(ops, Find(L"chkDesktopShortcut"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Candidates(*boxes[0]), L"img\\icon_Select_hov.png|img\\icon_nor.png") << "ticked";
}

TEST_P(WizardTest, TheFocusCueStandsOutFromTheBanner) {
  static_cast<CTabLayoutUI*>(Find(L"wizardTab"))->SelectItem(1);
  model.LayoutIfNeeded();
  // The cue takes one of these two colours depending on what is behind the control: the second on
  // the banner, the first on the white page.
  const FocusCueColours colours{0xFF1C91FFu, 0xFFFFFFFFu};
  const std::optional<FocusCue> onBanner =
      FocusCueFor(*Find(L"btnCloseInstalling"), GetParam(), colours);
  // Must stop the test here, since the next check dereferences the optional.
  ASSERT_TRUE(onBanner.has_value());
  EXPECT_EQ(onBanner->argb, 0xFFFFFFFFu) << "white on the banner's dark top edge";
  static_cast<CTabLayoutUI*>(Find(L"wizardTab"))->SelectItem(0);
  model.LayoutIfNeeded();
  EXPECT_EQ(FocusCueFor(*Find(L"btnClose"), GetParam(), colours)->argb, 0xFF1C91FFu)
      << "the accent on the white options page";
}

TEST_P(WizardTest, TheCustomInstallChevronTurnsWhenThePanelIsOpen) {
  auto* toggle = static_cast<COptionUI*>(Find(L"btnCustomInstall"));
  const Rect all{0, 0, S(600), S(560)};
  // OpsOfKind returns pointers into the paint list, and this list is a temporary that lives only
  // until the end of the full expression. Candidates copies the names into a string before then;
  // keeping the vector of pointers instead would leave them dangling.
  auto image = [&] {
    return Candidates(*OpsOfKind<ImageOp>(model.CollectPaint(all), toggle).at(0));
  };
  EXPECT_EQ(image(), L"img\\Group_nor.png");
  toggle->Selected(true);
  EXPECT_EQ(image(), L"img\\Group_open.png|img\\Group_nor.png") << "the upward chevron";
  toggle->Selected(false);
  EXPECT_EQ(image(), L"img\\Group_nor.png");
}

TEST_P(WizardTest, LogoVariantAtScale) {
  const PaintList ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  const ImageOp* logo = nullptr;
  for (const auto& op : ops) {
    const auto* image = std::get_if<ImageOp>(&op.op);
    // The logo has no name to look up, so it is found by its first candidate, which carries the
    // base file name without a scale suffix.
    if (image != nullptr && image->candidates[0].file == L"img\\logo.png") {
      logo = image;
      break;
    }
  }
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->rect.Width(), S(80));
  EXPECT_EQ(logo->rect.Height(), S(80));
  const std::wstring expected = GetParam() == 100 ? L"img\\logo.png"
                                                  : L"img\\logo@" + std::to_wstring(GetParam()) + L".png";
  EXPECT_EQ(ResolveImageName(Skin(), logo->candidates[0].file, GetParam()).value_or(L"-"), expected);
  // The shadow image resolves to its base file at every scale tested. A name that cannot be
  // resolved would show up as "-" in the failure text.
  EXPECT_EQ(ResolveImageName(Skin(), L"bk_shadow.png", GetParam()).value_or(L"-"), L"bk_shadow.png");
}

TEST_P(WizardTest, TextColoursAndStates) {
  auto* tab = static_cast<CTabLayoutUI*>(Find(L"wizardTab"));
  tab->SelectItem(1);
  model.LayoutIfNeeded();
  PaintList ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  EXPECT_EQ(OpsOfKind<TextOp>(ops, Find(L"progressLabel")).at(0)->rgb, 0x000000u);
  EXPECT_EQ(OpsOfKind<TextOp>(ops, Find(L"lblInstalling")).at(0)->rgb, 0x333333u);
  // With a value above 0 the bar would have a filled part to draw as well; at 0 the track is the
  // only image.
  EXPECT_EQ(OpsOfKind<ImageOp>(ops, Find(L"progressInstall")).size(), 1u) << "value 0: track only";

  tab->SelectItem(0);
  model.LayoutIfNeeded();
  CControlUI* link = Find(L"btnAgreement");
  const Point over{link->GetPos().left + 1, link->GetPos().top + 1};
  model.OnMouseMove(over);
  ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  EXPECT_EQ(OpsOfKind<TextOp>(ops, link).at(0)->rgb, 0x2B9BFFu);
  // The pointer is already over the link from the move above, so this paints the pressed state on
  // top of hover.
  model.OnLButtonDown(over);
  ops = model.CollectPaint(Rect{0, 0, S(600), S(400)});
  EXPECT_EQ(OpsOfKind<TextOp>(ops, link).at(0)->rgb, 0x2B9BFFu) << "pushtextcolor has no effect";
  EXPECT_EQ(OpsOfKind<TextOp>(ops, link).at(0)->align, HAlign::Center);
  EXPECT_EQ(model.ResolveFont(OpsOfKind<TextOp>(ops, link).at(0)->fontId)->underline, true);
}

TEST_P(WizardTest, CaptionBand) {
  const Size client{S(600), S(400)};
  EXPECT_TRUE(model.IsCaption({S(100), S(10)}, client));
  // The band ends before its lower edge: row 59 belongs to it and row 60 does not.
  EXPECT_TRUE(model.IsCaption({S(599), S(59)}, client));
  EXPECT_FALSE(model.IsCaption({S(100), S(60)}, client));
  // (575, 20) lies within the close button's 572 to 584 by 16 to 28, so it is excluded although it
  // is inside the band.
  EXPECT_FALSE(model.IsCaption({S(575), S(20)}, client)) << "over the close button";
}

// Every TEST_P above runs once per value. A further scale needs its own logo file in the skin,
// because LogoVariantAtScale expects the suffixed name for anything but 100.
INSTANTIATE_TEST_SUITE_P(Scales, WizardTest, ::testing::Values(100, 150, 200));

TEST(DialogSkinTest, WarningDialog) {
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"warningDialog.xml"));
  const WindowAttributes& a = model.GetWindowAttributes();
  EXPECT_EQ(a.size, (Size{360, 164}));
  EXPECT_EQ(model.GetCaption(), (Rect{0, 0, 0, 30}));
  EXPECT_EQ(model.GetRoundCorner(), (Size{4, 4}));
  // Minimum and maximum both equal the window size, which fixes the dialog at 360 x 164.
  EXPECT_EQ(model.GetMinInfo(), (Size{360, 164}));
  EXPECT_EQ(model.GetMaxInfo(), (Size{360, 164}));
  EXPECT_TRUE(a.showShadow);
  EXPECT_EQ(a.shadowSize, 14);
  for (int id : {1, 2, 3}) {
    ASSERT_NE(model.ResolveFont(id), nullptr) << id;
    EXPECT_EQ(model.ResolveFont(id)->id, id);
  }
  EXPECT_EQ(model.ResolveFont(4), nullptr) << "three fonts, none the default";
  EXPECT_EQ(model.ResolveFont(1)->size, 16);
  EXPECT_TRUE(model.ResolveFont(1)->bold);
  EXPECT_EQ(model.GetDefaultFont(), nullptr);

  // The attributes above were read at the initial scale. From here on everything is at 125 %,
  // where 360 x 164 becomes 450 x 205.
  model.SetScale(125);
  model.Layout(ScaleValue(360, 125), ScaleValue(164, 125));
  const Placed controls[] = {{L"btnCloseDialog", 332, 16, 12, 12},
                             {L"btnCancel", 200, 114, 80, 30},
                             {L"btnConfirm", 80, 114, 80, 30}};
  for (const auto& c : controls) {
    ASSERT_NE(model.FindControl(c.name), nullptr) << c.name;
    EXPECT_EQ(model.FindControl(c.name)->GetPos(), Expected(c, 125)) << c.name;
  }
  const PaintList ops = model.CollectPaint(Rect{0, 0, 450, 205});
  // The emptiness check guards the at(0) that follows, which would throw on an empty list.
  ASSERT_FALSE(kit_test::OpsOf(ops, model.GetRoot()).empty());
  EXPECT_EQ(kit_test::OpsOf(ops, model.GetRoot()).at(0)->roundClip, (Size{10, 10}))
      << "borderround 8,8 at 125 %";
  auto border = OpsOfKind<BorderOp>(ops, model.FindControl(L"btnCancel"));
  ASSERT_EQ(border.size(), 1u);
  EXPECT_EQ(border[0]->argb, 0xFFD8D8D8u);
  EXPECT_EQ(border[0]->round, (Size{3, 3}));
  EXPECT_EQ(ResolveImageName(Skin(), L"img\\icon_close_nor.png", 125).value_or(L"-"),
            L"img\\icon_close_nor.png")
      << "no 125 variant: the base image stretched";
  // The point is over the close button (332 to 344 by 16 to 28) and within the 30-pixel caption,
  // so only the button can exclude it.
  EXPECT_FALSE(model.IsCaption({ScaleValue(335, 125), ScaleValue(20, 125)}, Size{450, 205}));
}

TEST(DialogSkinTest, CancelHintDialog) {
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"CancelInstallTintDialog.xml"));
  EXPECT_EQ(model.GetWindowAttributes().size, (Size{460, 240}));
  // Comparing the id shows that the font itself was found and not a default standing in for it.
  EXPECT_EQ(model.ResolveFont(2)->id, 2);
  EXPECT_EQ(model.ResolveFont(3)->id, 3);
  EXPECT_EQ(model.ResolveFont(1), nullptr) << "no font 1 and no default";
  // No scale is set, so the expected places are taken at 100 %.
  model.Layout(460, 240);
  const Placed controls[] = {{L"lblIcon", 60, 62, 60, 60},    {L"lblTips1", 140, 70, 272, 20},
                             {L"lblTips2", 140, 94, 272, 20}, {L"lblLine", 30, 168, 400, 1},
                             {L"btnExit", 130, 190, 80, 30},  {L"btnCancel", 250, 190, 80, 30}};
  for (const auto& c : controls) {
    ASSERT_NE(model.FindControl(c.name), nullptr) << c.name;
    EXPECT_EQ(model.FindControl(c.name)->GetPos(), Expected(c, 100)) << c.name;
  }
  EXPECT_EQ(model.FindControl(L"btnCancel")->GetBkColor(), 0xFF1C91FFu) << "the blue one here";
  // Going through std::string compares the characters; comparing two char pointers would compare
  // addresses.
  EXPECT_EQ(model.FindControl(L"lblTips1")->GetClass(), std::string("CLabelUI"));
}

TEST(DialogSkinTest, EveryLayoutReadsAndNoImageIsMissing) {
  for (const wchar_t* layout : {L"installDlg.xml", L"warningDialog.xml", L"CancelInstallTintDialog.xml",
                                L"cancelInstallDlg.xml"}) {
    WindowModel model;
    ASSERT_TRUE(model.BuildFromLayout(Skin(), layout)) << layout;
    // One size serves all four layouts, since only the images named matter here and not the
    // places.
    model.Layout(600, 560);
    CControlUI* root = model.GetRoot();
    // Every page shown in turn, every image named resolves at every wizard scale.
    auto* tab = dynamic_cast<CTabLayoutUI*>(model.FindControl(L"wizardTab"));
    // A layout without a tab control still gets one pass. With tabs, each page has to be selected
    // in turn, because a hidden page adds nothing to the paint list.
    for (int page = 0; page < (tab ? tab->GetCount() : 1); ++page) {
      if (tab) tab->SelectItem(page);
      model.LayoutIfNeeded();
      for (const auto& op : model.CollectPaint(root->GetPos())) {
        const auto* image = std::get_if<ImageOp>(&op.op);
        if (image == nullptr) continue;
        for (int scale : {100, 125, 150, 200}) {
          for (const auto& candidate : image->candidates) {
            // Every candidate has to resolve, not just the first, so a missing fallback is caught
            // even when the preferred image exists.
            EXPECT_TRUE(ResolveImageName(Skin(), candidate.file, scale)) << layout << " " << scale;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kit
