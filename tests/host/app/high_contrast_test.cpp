// The real skin in a high-contrast scheme: every colour drawn is one of the scheme's, the logo
// and the bell are left out while the banner and the buttons' pictures stay, and the plates, links
// and the progress bar take the roles' colours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "app/accessible_names.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/high_contrast.h"
#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"

namespace ph {
namespace {

// Paints pages of the wizard into a list of operations, recolours that list for a made-up scheme
// and checks the colours and pictures left in it. Draw does the whole path: choose the page, lay
// it out, collect the operations, apply the scheme; Drawn then answers by control or by picture
// file. The model belongs to the fixture, so a hot or disabled button stays so for later draws in
// the same test, but not in the next test.
const kit::ResourceStore& Skin() {
  static kit::ResourceStore* store = [] {
    auto* s = new kit::ResourceStore;
    std::ifstream file(PH_SKIN_ZIP_PATH, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    s->Register(bytes.data(), bytes.size());
    return s;
  }();
  return *store;
}

// A scheme whose every role has a colour of its own, so that a test sees which one is used.
kit::SystemColours Scheme() {
  // Eight consecutive opaque values, so that a test can tell a scheme colour from any other by a
  // simple range check.
  return kit::SystemColours{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u,
                            0xFF000005u, 0xFF000006u, 0xFF000007u, 0xFF000008u};
}

struct Drawn {
  std::vector<kit::PaintOp> ops;
  // Lists the colours of one control in paint order and keeps repeats, so a test can check that
  // the fill comes before the text and the outline. Pictures add nothing.
  std::vector<uint32_t> Colours(const kit::CControlUI* control) const {
    std::vector<uint32_t> colours;
    for (const kit::PaintOp& op : ops) {
      if (op.control != control) continue;
      if (const auto* f = std::get_if<kit::FillOp>(&op.op)) colours.push_back(f->argb);
      // Text carries its colour without alpha, so full alpha is added to compare it with the
      // scheme: 0x000002 becomes 0xFF000002.
      if (const auto* t = std::get_if<kit::TextOp>(&op.op)) colours.push_back(0xFF000000u | t->rgb);
      if (const auto* b = std::get_if<kit::BorderOp>(&op.op)) colours.push_back(b->argb);
    }
    return colours;
  }
  std::set<std::wstring> Images() const {
    std::set<std::wstring> files;
    for (const kit::PaintOp& op : ops) {
      // Only the first candidate's file is recorded, and the list of candidates must not be empty.
      if (const auto* i = std::get_if<kit::ImageOp>(&op.op)) files.insert(i->candidates.front().file);
    }
    return files;
  }
};

class HighContrastTest : public ::testing::Test {
 protected:
  // A failed assertion here makes gtest skip the test body, so Draw never runs on a model that was
  // not built.
  void SetUp() override {
    ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
    model.Layout(600, 560);
  }
  Drawn Draw(int page) {
    static_cast<kit::CTabLayoutUI*>(model.FindControl(L"wizardTab"))->SelectItem(page);
    // The options page is drawn unfolded at 560, the other pages at 400.
    model.Layout(600, page == 0 ? 560 : 400);
    // The area covers the taller of the two layouts, so nothing is cut off on any page.
    Drawn drawn{model.CollectPaint(kit::Rect{0, 0, 600, 560})};
    kit::ApplyHighContrast(drawn.ops, model, Scheme(), SkinHighContrast());
    return drawn;
  }
  kit::CControlUI* Find(const wchar_t* name) { return model.FindControl(name); }
  kit::WindowModel model;
};

TEST_F(HighContrastTest, EveryColourIsTheSchemesOnEveryPage) {
  for (const int page : {0, 1, 2}) {
    SCOPED_TRACE(page);
    const Drawn drawn = Draw(page);
    for (const kit::PaintOp& op : drawn.ops) {
      for (const uint32_t colour : drawn.Colours(op.control)) {
        // Plain opaque black, 0xFF000000, lies just below the range, so text left in black fails
        // as well.
        EXPECT_GE(colour, 0xFF000001u);
        EXPECT_LE(colour, 0xFF000008u) << std::hex << colour;
      }
    }
  }
}

TEST_F(HighContrastTest, TheRolesTakeTheirColours) {
  using V = std::vector<uint32_t>;
  const kit::SystemColours c = Scheme();
  Drawn options = Draw(0);
  // Fill, text, then the outline it gets in the scheme.
  EXPECT_EQ(options.Colours(Find(L"btnAction")), (V{c.buttonFace, c.buttonText, c.buttonText}));
  EXPECT_EQ(options.Colours(Find(L"btnAgreement")), (V{c.hotLight}));
  EXPECT_EQ(options.Colours(Find(L"editInstallPath")), (V{c.window, c.windowText, c.windowText}));
  EXPECT_EQ(options.Colours(Find(L"chkAgree")), (V{c.windowText})) << "its box outlined";
  // A Drawn is a snapshot, so each change of state needs a new Draw before it shows.
  Find(L"btnAction")->SetHot(true);
  options = Draw(0);
  EXPECT_EQ(options.Colours(Find(L"btnAction")), (V{c.highlight, c.highlightText, c.buttonText}));
  // The button is still hot at this point, so the grey expected below also shows that disabled
  // wins over hot.
  Find(L"btnAction")->SetEnabled(false);
  options = Draw(0);
  EXPECT_EQ(options.Colours(Find(L"btnAction")), (V{c.buttonFace, c.grayText, c.grayText}));

  auto* bar = static_cast<kit::CProgressUI*>(Find(L"progressInstall"));
  bar->SetValue(40);
  const Drawn installing = Draw(1);
  EXPECT_EQ(installing.Colours(bar), (V{c.window, c.windowText, c.highlight}))
      << "the track, its outline, the filled part";
}

// The options page is checked file by file, but the installing page against the complete set,
// where one picture more or less fails.
TEST_F(HighContrastTest, DecorationIsLeftOutAndContentStays) {
  const std::set<std::wstring> options = Draw(0).Images();
  EXPECT_EQ(options.count(L"img\\logo.png"), 0u);
  EXPECT_EQ(options.count(L"img\\icon_close_nor.png"), 1u) << "the close button's only face";
  EXPECT_EQ(options.count(L"img\\icon_nor.png"), 1u) << "the boxes show their state";
  const std::set<std::wstring> installing = Draw(1).Images();
  EXPECT_EQ(installing, (std::set<std::wstring>{L"img\\icon_close_light_nor.png", L"img\\install_bg.png"}))
      << "the banner and the close icon's face";
}

}  // namespace
}  // namespace ph
