/*
 * Runs a window model without a real window: layouts come from XML held in memory, and a recording
 * host and notifiers stand in for the platform and the application. The build tests check what a
 * layout turns into, including fonts, includes and unreadable input. The input tests send mouse
 * and key events and compare control states, messages and host calls. Positions exist only after a
 * layout pass, so those tests build first, then call Layout, and only then hit-test or click.
 */
#include "kit/core/window_model.h"

#include <gtest/gtest.h>

#include "kit/core/controls/check_box_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "paint_inspect.h"
#include "window_fixture.h"

namespace kit {
namespace {

using kit_test::MakeStore;
using kit_test::NotifyLog;
using kit_test::OpsOfKind;
using kit_test::RecordingHost;
using kit_test::ZipMember;

// Names of the direct children in order. The cast yields null for a null control as well as for
// one that is no container, and both give an empty list.
std::vector<std::wstring> ChildNames(const CControlUI* control) {
  std::vector<std::wstring> names;
  auto* container = dynamic_cast<const CContainerUI*>(control);
  if (container == nullptr) return names;
  for (int i = 0; i < container->GetCount(); ++i) names.push_back(container->GetItemAt(i)->GetName());
  return names;
}

// The scale is set before the build because the window size is scaled while it is read: 600 at 150
// becomes 900. A second scaling by a caller would be wrong, which is what the size check guards.
TEST(WindowBuildTest, WindowAttributesFontsAndRoot) {
  auto store = MakeStore({{"w.xml",
                           "<Window size=\"600,400\" caption=\"0,0,0,60\" roundcorner=\"4,4\" "
                           "mininfo=\"360,164\" maxinfo=\"0,164\" showshadow=\"TRUE\" "
                           "shadowimage=\"bk_shadow.png\" shadowsize=\"14\" shadowcorner=\"14,14,14,14\">"
                           "<Font id=\"1\" name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\" size=\"24\"/>"
                           "<Font id=\"2\" name=\"A\" size=\"14\" default=\"true\"/>"
                           "<Font id=\"3\" name=\"B\" size=\"14\" underline=\"true\" bold=\"True\"/>"
                           "<Font id=\"3\" name=\"C\" size=\"13\" italic=\"true\"/>"
                           "<Font name=\"no id\"/><Font id=\"-1\"/>"
                           "<Font id=\"9\" name=\"0123456789012345678901234567890123456789\"/>"
                           "<VerticalLayout name=\"root\"/><Label name=\"second\"/>"
                           "</Window>"}});
  WindowModel model;
  model.SetScale(150);
  ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
  const WindowAttributes& a = model.GetWindowAttributes();
  EXPECT_EQ(a.size, (Size{900, 600})) << "scaled once, when read";
  // 60 becomes 90. Unlike the size, this value follows a scale set after the build, as the caption
  // test shows.
  EXPECT_EQ(model.GetCaption(), (Rect{0, 0, 0, 90}));
  EXPECT_EQ(model.GetRoundCorner(), (Size{6, 6}));
  EXPECT_EQ(model.GetMinInfo(), (Size{540, 246}));
  EXPECT_EQ(model.GetMaxInfo(), (Size{0, 246}));
  EXPECT_TRUE(a.showShadow);
  EXPECT_EQ(a.shadowImage.file, L"bk_shadow.png");
  EXPECT_EQ(a.shadowSize, 14) << "device pixels, never scaled";
  EXPECT_EQ(a.shadowCorner, (Rect{14, 14, 14, 14}));

  // Ids 1, 2, 3 and 9 are the window's own; one without an id or with a negative one is none.
  for (int id : {1, 2, 3, 9}) {
    ASSERT_NE(model.ResolveFont(id), nullptr) << id;
    EXPECT_EQ(model.ResolveFont(id)->id, id);
  }
  EXPECT_EQ(model.ResolveFont(0), model.GetDefaultFont());
  EXPECT_EQ(model.ResolveFont(1)->face, L"\x5FAE\x8F6F\x96C5\x9ED1");
  // Still 24 at scale 150: the font entry keeps the size written in the layout.
  EXPECT_EQ(model.ResolveFont(1)->size, 24);
  EXPECT_EQ(model.ResolveFont(3)->face, L"C") << "a later id replaces an earlier one";
  // The later entry replaces the whole font, so underline from the first id 3 does not survive.
  EXPECT_FALSE(model.ResolveFont(3)->underline);
  EXPECT_TRUE(model.ResolveFont(3)->italic);
  // The 40-character name is cut to 31, which with a terminator fills the 32 characters of a
  // Windows LOGFONT face name.
  EXPECT_EQ(model.ResolveFont(9)->face.size(), 31u);
  ASSERT_NE(model.GetDefaultFont(), nullptr);
  EXPECT_EQ(model.GetDefaultFont()->id, 2);
  EXPECT_EQ(model.ResolveFont(1)->id, 1);
  EXPECT_EQ(model.ResolveFont(-1)->id, 2);
  EXPECT_EQ(model.ResolveFont(42)->id, 2) << "an undefined id: the default font";

  EXPECT_EQ(model.GetRoot()->GetName(), L"root") << "the first top-level control";
  EXPECT_EQ(model.FindControl(L"second"), nullptr);
}

// A shadow size of 36 is out of range and leaves 0, while -35 is accepted. One negative component
// discards the whole shadow corner. The values are optional, so a missing size can be told apart
// from a zero one.
TEST(WindowBuildTest, IgnoredWindowValues) {
  auto store = MakeStore({{"w.xml",
                           "<Window shadowsize=\"36\" shadowcorner=\"1,-1,1,1\"><Control/></Window>"},
                          {"v.xml", "<Window shadowsize=\"-35\"><Control/></Window>"}});
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
  EXPECT_EQ(model.GetWindowAttributes().shadowSize, 0);
  EXPECT_FALSE(model.GetWindowAttributes().shadowCorner);
  EXPECT_FALSE(model.GetWindowAttributes().size);
  // The same model is built again, and the new layout's values take the place of the old ones.
  ASSERT_TRUE(model.BuildFromLayout(*store, L"v.xml"));
  EXPECT_EQ(model.GetWindowAttributes().shadowSize, -35);
  EXPECT_EQ(model.GetDefaultFont(), nullptr) << "no default font: the system's GUI font";
}

// Covers malformed XML, an empty file, a missing file, and a well-formed layout in which no
// element makes a control. Each fails the build and leaves no root.
TEST(WindowBuildTest, UnreadableLayouts) {
  auto store = MakeStore({{"bad.xml", "<Window><VerticalLayout></Window>"},
                          {"empty.xml", ""},
                          {"nocontrol.xml", "<Window><Font id=\"1\"/><Unknown/></Window>"}});
  WindowModel model;
  EXPECT_FALSE(model.BuildFromLayout(*store, L"bad.xml"));
  EXPECT_FALSE(model.BuildFromLayout(*store, L"empty.xml"));
  EXPECT_FALSE(model.BuildFromLayout(*store, L"missing.xml"));
  EXPECT_FALSE(model.BuildFromLayout(*store, L"nocontrol.xml"));
  EXPECT_EQ(model.GetRoot(), nullptr);
}

// Included controls land where the Include stands, and the name of the included file's root
// element does not matter. The three p1, p2 pairs are two from count 2 and one from the nested
// include, whose upper-case name still matches. Count 0 and a missing, broken or absent source add
// nothing and do not fail the build.
TEST(WindowBuildTest, IncludesInPlaceWithCountAndMissingFiles) {
  auto store = MakeStore(
      {{"main.xml",
        "<Window><VerticalLayout name=\"root\">"
        "<Label name=\"before\"/>"
        "<Include source=\"page.xml\" count=\"2\"/>"
        "<Include source=\"missing.xml\"/>"
        "<Include source=\"broken.xml\"/>"
        "<Include/>"
        "<Include source=\"page.xml\" count=\"0\"/>"
        "<Include source=\"nested.xml\"/>"
        "<Label name=\"after\"/>"
        "</VerticalLayout></Window>"},
       {"page.xml", "<Windows><Font id=\"7\" size=\"30\"/><Label name=\"p1\"/><Label name=\"p2\"/></Windows>"},
       {"nested.xml", "<Anything><Include source=\"PAGE.XML\"/></Anything>"},
       {"broken.xml", "<Windows><Label></Windows>"}});
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"main.xml"));
  EXPECT_EQ(ChildNames(model.GetRoot()),
            (std::vector<std::wstring>{L"before", L"p1", L"p2", L"p1", L"p2", L"p1", L"p2", L"after"}));
  ASSERT_NE(model.ResolveFont(7), nullptr) << "an included file's fonts belong to the window";
  EXPECT_EQ(model.ResolveFont(7)->size, 30);
}

// The file includes itself twice, so without a limit the expansion would never end. An expansion
// adds at most one label directly, which gives the upper bound; the lower one shows that nested
// includes are really expanded.
TEST(WindowBuildTest, SelfIncludeIsBounded) {
  auto store = MakeStore({{"main.xml", "<Window><VerticalLayout><Include source=\"loop.xml\"/></VerticalLayout></Window>"},
                          {"loop.xml", "<Windows><Label/><Include source=\"loop.xml\" count=\"2\"/></Windows>"}});
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"main.xml"));
  auto* root = dynamic_cast<CContainerUI*>(model.GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_GT(root->GetCount(), 1);
  EXPECT_LE(root->GetCount(), WindowModel::kMaxIncludeExpansions + 1);
}

// "Slider" makes no control here, so its label is dropped with it. The lower-case "label" is still
// recognised.
TEST(WindowBuildTest, UnknownElementsSkippedWithContent) {
  auto store = MakeStore({{"w.xml",
                           "<Window><VerticalLayout>"
                           "<Slider name=\"s\"><Label name=\"inside\"/></Slider>"
                           "<label name=\"kept\"/>"
                           "<Font id=\"5\"/>"
                           "</VerticalLayout></Window>"}});
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
  EXPECT_EQ(ChildNames(model.GetRoot()), (std::vector<std::wstring>{L"kept"}));
  EXPECT_EQ(model.FindControl(L"inside"), nullptr);
  EXPECT_EQ(model.ResolveFont(5), nullptr) << "fonts count only as children of the root";
}

TEST(WindowBuildTest, ChildrenBuiltBeforeAttributesSoTabHidesLaterPages) {
  // A page's own attributes come after it was added: visible="false" on page 0 is applied
  // after the tab chose it, so the tab keeps index 0 as its selection.
  auto store = MakeStore({{"w.xml",
                           "<Window><TabLayout name=\"tab\">"
                           "<VerticalLayout name=\"a\"/><VerticalLayout name=\"b\"/>"
                           "</TabLayout></Window>"}});
  WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
  auto* tab = dynamic_cast<CTabLayoutUI*>(model.FindControl(L"tab"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_TRUE(model.FindControl(L"a")->IsVisible());
  // Only the selected page is shown, so b is hidden although no attribute asks for it.
  EXPECT_FALSE(model.FindControl(L"b")->IsVisible());
}

// Tests use these coordinates directly, so moving a control means changing their points too. btn
// covers x 200 to 250 and y 10 to 40, inside the 60-high caption band. bar is 300 wide in a box
// only 100 wide, and below starts at 390, so both run past what encloses them. The order of the
// elements is also the Tab order and the paint order.
constexpr const char* kPanel =
    "<Window caption=\"0,0,0,60\"><VerticalLayout name=\"root\" bkcolor=\"0xFFFFFFFF\">"
    "<Label name=\"title\" float=\"true\" pos=\"10,10,0,0\" width=\"100\" height=\"20\" text=\"t\"/>"
    "<Button name=\"btn\" float=\"true\" pos=\"200,10,0,0\" width=\"50\" height=\"30\" text=\"b\"/>"
    "<CheckBox name=\"chk\" float=\"true\" pos=\"10,100,0,0\" width=\"16\" height=\"16\"/>"
    "<Edit name=\"edit\" float=\"true\" pos=\"50,100,0,0\" width=\"100\" height=\"30\"/>"
    "<Button name=\"off\" float=\"true\" pos=\"300,100,0,0\" width=\"50\" height=\"30\" enabled=\"false\"/>"
    "<Button name=\"below\" float=\"true\" pos=\"0,390,0,0\" width=\"50\" height=\"30\"/>"
    "<Container name=\"box\" float=\"true\" pos=\"400,0,0,0\" width=\"100\" height=\"50\">"
    "  <Progress name=\"bar\" float=\"true\" pos=\"0,20,0,0\" width=\"300\" height=\"8\"/>"
    "</Container>"
    "</VerticalLayout></Window>";

// Gives each test a freshly built panel at 600 by 400. The host is attached before the build and
// the log after it, and the layout pass comes last. If the build fails, the fatal assertion in
// SetUp keeps the test body from running.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = MakeStore({{"w.xml", kPanel}});
    model.SetHost(&host);
    ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
    model.AddNotifier(&log);
    model.Layout(600, 400);
  }
  CControlUI* Find(const wchar_t* name) { return model.FindControl(name); }

  std::unique_ptr<ResourceStore> store;
  RecordingHost host;
  WindowModel model;
  NotifyLog log;
};

// Rescaling starts from the layout's values, not from the last positions. At 150 the left edge 200
// becomes 300 and the width 50 becomes 75, so the right edge is 375.
TEST_F(PanelTest, FloatingPlacementAndScale) {
  EXPECT_EQ(Find(L"btn")->GetPos(), (Rect{200, 10, 250, 40}));
  EXPECT_EQ(Find(L"bar")->GetPos(), (Rect{400, 20, 700, 28})) << "relative to its container";
  model.SetScale(150);
  // Layout takes device pixels, so the caller passes the enlarged client size itself.
  model.Layout(900, 600);
  EXPECT_EQ(Find(L"btn")->GetPos(), (Rect{300, 15, 375, 60}));
  EXPECT_EQ(Find(L"chk")->GetPos(), (Rect{15, 150, 39, 174}));
}

TEST_F(PanelTest, FindControlAtRespectsClips) {
  EXPECT_EQ(model.FindControlAt({205, 15}), Find(L"btn"));
  EXPECT_EQ(model.FindControlAt({5, 5}), Find(L"root"));
  EXPECT_EQ(model.FindControlAt({305, 105}), Find(L"off")) << "disabled controls are hit too";
  EXPECT_EQ(model.FindControlAt({410, 22}), Find(L"bar"));
  // The box ends at x 500, although the bar's own rectangle reaches 700.
  EXPECT_EQ(model.FindControlAt({550, 22}), Find(L"root"))
      << "the bar's part outside its container is not there";
  EXPECT_EQ(model.FindControlAt({10, 399}), Find(L"below"));
  // The button's rectangle reaches y 420, but the root ends at 400.
  EXPECT_EQ(model.FindControlAt({10, 401}), nullptr) << "outside the window";
  Find(L"btn")->SetVisible(false);
  // A hidden control is passed over and the point falls through to its parent.
  EXPECT_EQ(model.FindControlAt({205, 15}), Find(L"root"));
}

// A point is caption if it lies in the top band and the control under it does not claim the mouse.
// Labels and containers let the window be dragged; buttons and progress bars do not.
TEST_F(PanelTest, CaptionRule) {
  const Size client{600, 400};
  EXPECT_TRUE(model.IsCaption({5, 5}, client));
  EXPECT_TRUE(model.IsCaption({20, 15}, client)) << "over a label";
  EXPECT_FALSE(model.IsCaption({205, 15}, client)) << "over a button";
  EXPECT_FALSE(model.IsCaption({410, 22}, client)) << "over a progress bar";
  EXPECT_TRUE(model.IsCaption({450, 10}, client)) << "over a container";
  // The band covers y 0 to 59, so 60 is the first row outside.
  EXPECT_FALSE(model.IsCaption({5, 60}, client)) << "below the band";
  model.SetScale(150);
  model.Layout(900, 600);
  // At 150 the band is 90 high, which makes 89 its last row.
  EXPECT_TRUE(model.IsCaption({5, 89}, Size{900, 600}));
}

// A press ties the pointer to the button until release. Leaving clears the pushed look but not the
// press, so coming back and releasing still clicks.
TEST_F(PanelTest, ButtonClickIsPressAndReleaseOverTheSameControl) {
  CControlUI* btn = Find(L"btn");
  model.OnMouseMove({205, 15});
  EXPECT_TRUE(btn->IsHot());
  model.OnLButtonDown({205, 15});
  EXPECT_TRUE(btn->IsPushed());
  model.OnMouseMove({5, 300});
  EXPECT_FALSE(btn->IsPushed()) << "pushed only while the pointer is over it";
  EXPECT_FALSE(btn->IsHot());
  model.OnLButtonUp({5, 300});
  EXPECT_TRUE(log.lines.empty()) << "released elsewhere: no click";

  model.OnLButtonDown({205, 15});
  model.OnMouseMove({5, 300});
  model.OnMouseMove({210, 20});
  EXPECT_TRUE(btn->IsPushed());
  model.OnLButtonUp({210, 20});
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:btn"}));
  EXPECT_FALSE(btn->IsPushed());
  EXPECT_TRUE(btn->IsHot());
  // Each press takes the mouse capture and each release gives it back, even when no click results.
  EXPECT_EQ(host.captures, (std::vector<bool>{true, false, true, false}));

  log.lines.clear();
  model.OnLButtonDown({305, 105});
  model.OnLButtonUp({305, 105});
  EXPECT_TRUE(log.lines.empty()) << "a disabled button sends nothing";
  model.OnMouseMove({305, 105});
  EXPECT_FALSE(Find(L"off")->IsHot());
}

// Appended to a log line while the message is being delivered, so it records the state at that
// moment. The cast is unchecked: use it only where each sender is a COptionUI.
std::wstring SelectedState(TNotifyUI& msg) {
  return static_cast<COptionUI*>(msg.pSender)->IsSelected() ? L"=1" : L"=0";
}

TEST_F(PanelTest, CheckBoxSendsClickWithOldStateThenToggles) {
  log.onNotify = &SelectedState;
  // With a second notifier the test also catches a toggle that happens between the two deliveries,
  // since this one would then log click with "=1".
  NotifyLog second;
  second.onNotify = &SelectedState;
  model.AddNotifier(&second);
  auto* chk = static_cast<COptionUI*>(Find(L"chk"));
  // Drops earlier repaint requests, so the last one checked below comes from this click.
  host.invalidated.clear();
  model.OnLButtonDown({12, 102});
  model.OnLButtonUp({12, 102});
  EXPECT_TRUE(chk->IsSelected());
  // Every notifier sees "click" with the old state before the toggle.
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:chk=0", L"selectchanged:chk=1"}));
  EXPECT_EQ(second.lines, (std::vector<std::wstring>{L"click:chk=0", L"selectchanged:chk=1"}));
  ASSERT_FALSE(host.invalidated.empty());
  EXPECT_EQ(host.invalidated.back(), chk->GetPos()) << "repainted after the change";

  log.lines.clear();
  model.OnLButtonDown({12, 102});
  model.OnLButtonUp({12, 102});
  EXPECT_FALSE(chk->IsSelected());
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:chk=1", L"selectchanged:chk=0"}));
}

// Walks the whole Tab cycle: btn, chk, edit, below, then btn again. Space activates the focused
// check box, whereas Enter works on a focused button or else on the named main button.
TEST_F(PanelTest, KeyboardFocusAndActivation) {
  model.OnKeyDown(Key::Space);
  EXPECT_TRUE(log.lines.empty()) << "nothing focused";
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"btn")) << "first focusable in document order";
  model.OnKeyDown(Key::Enter);
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"chk"));
  model.OnKeyDown(Key::Space);
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:btn", L"click:chk", L"selectchanged:chk"}));
  // Enter on a check box is Enter on no button: the main button, the box unchanged.
  log.lines.clear();
  model.OnKeyDown(Key::Enter);
  EXPECT_TRUE(log.lines.empty()) << "no main button named";
  // The first list names the main button that Enter falls back to.
  model.SetKeyButtons(KeyButtons{{L"btn"}, {}});
  model.OnKeyDown(Key::Enter);
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:btn"}));
  // The fallback click neither toggles the focused check box nor takes the focus from it.
  EXPECT_TRUE(static_cast<COptionUI*>(Find(L"chk"))->IsSelected());
  EXPECT_EQ(model.GetFocus(), Find(L"chk"));
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"edit"));
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"below")) << "the disabled button is skipped";
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"btn")) << "wraps";
  // The second argument reverses the direction, so from the first control it wraps to the last.
  model.OnKeyDown(Key::Tab, true);
  EXPECT_EQ(model.GetFocus(), Find(L"below"));
}

TEST_F(PanelTest, EditFocusGoesToTheHost) {
  CControlUI* edit = Find(L"edit");
  model.OnLButtonDown({60, 110});
  model.OnLButtonUp({60, 110});
  EXPECT_EQ(model.GetFocus(), edit);
  EXPECT_TRUE(edit->IsFocused());
  // Press and release together report a single change, as a pair of old and new focus.
  ASSERT_EQ(host.focusChanges.size(), 1u);
  EXPECT_EQ(host.focusChanges[0].second, edit);
  EXPECT_TRUE(log.lines.empty()) << "an edit is no button";
  // A click on a label moves the focus away.
  model.OnLButtonDown({20, 15});
  EXPECT_EQ(model.GetFocus(), nullptr);
  EXPECT_EQ(host.focusChanges.back(), (std::pair<CControlUI*, CControlUI*>{edit, nullptr}));
}

// Hides a control that is hovered, pressed and focused at once. All three states must go with it,
// or the release that follows would click a button no longer shown.
TEST_F(PanelTest, HidingDropsStates) {
  model.OnMouseMove({205, 15});
  model.OnLButtonDown({205, 15});
  model.SetFocus(Find(L"btn"));
  Find(L"btn")->SetVisible(false);
  EXPECT_FALSE(Find(L"btn")->IsHot());
  EXPECT_FALSE(Find(L"btn")->IsPushed());
  EXPECT_EQ(model.GetFocus(), nullptr);
  model.OnLButtonUp({205, 15});
  EXPECT_TRUE(log.lines.empty());
}

// Owns the model and deletes it from inside a notification, while the model's own input handler is
// still on the call stack.
class Destroyer : public INotifyUI {
 public:
  void Notify(TNotifyUI&) override { model.reset(); }
  std::unique_ptr<WindowModel> model;
};

// Once the notifier returns, the handler must not touch the model, the check box or the notifier
// list, and must not go on to send "selectchanged".
TEST(WindowInputTest, NotifierMayDestroyTheWindow) {
  auto store = MakeStore({{"w.xml", kPanel}});
  Destroyer destroyer;
  destroyer.model = std::make_unique<WindowModel>();
  WindowModel* model = destroyer.model.get();
  ASSERT_TRUE(model->BuildFromLayout(*store, L"w.xml"));
  model->Layout(600, 400);
  model->AddNotifier(&destroyer);
  model->OnLButtonDown({12, 102});
  model->OnLButtonUp({12, 102});  // "click" destroys the model before the toggle
  // The raw pointer dangles by now, so only the owner is examined.
  EXPECT_EQ(destroyer.model, nullptr);
}

TEST_F(PanelTest, PaintOrderAndClips) {
  const PaintList ops = model.CollectPaint(Rect{0, 0, 600, 400});
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().control, Find(L"root")) << "parents before children";
  std::vector<const CControlUI*> order;
  // Runs of operations from one control collapse to a single entry. A control that painted again
  // after another one would appear twice and fail the comparison.
  for (const auto& op : ops) {
    if (order.empty() || order.back() != op.control) order.push_back(op.control);
  }
  EXPECT_EQ(order, (std::vector<const CControlUI*>{Find(L"root"), Find(L"title"), Find(L"btn"),
                                                   Find(L"edit")}))
      << "document order; controls with nothing to draw have no ops";
  // The button below the window edge is clipped to what the root covers.
  for (const auto& op : ops) {
    EXPECT_TRUE(op.clip.IsEmpty() == false);
    EXPECT_LE(op.clip.bottom, 400);
  }
  // The edit starts at y 100, below this 50-high area, so it may not contribute operations.
  const PaintList partial = model.CollectPaint(Rect{0, 0, 100, 50});
  for (const auto& op : partial) EXPECT_NE(op.control, Find(L"edit")) << "outside the clip";
}

// Only a real change of page sends "tabselect", and input must reach the page now shown.
TEST(WindowTabTest, SelectItemSendsTabSelect) {
  auto store = MakeStore({{"w.xml",
                           "<Window><VerticalLayout><TabLayout name=\"tab\">"
                           "<VerticalLayout name=\"p0\"/><VerticalLayout name=\"p1\"><Button name=\"b1\"/></VerticalLayout>"
                           "</TabLayout></VerticalLayout></Window>"}});
  WindowModel model;
  NotifyLog log;
  ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
  model.AddNotifier(&log);
  model.Layout(600, 400);
  auto* tab = static_cast<CTabLayoutUI*>(model.FindControl(L"tab"));
  EXPECT_EQ(model.FindControlAt({5, 5}), model.FindControl(L"p0"));
  EXPECT_TRUE(tab->SelectItem(1));
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"tabselect:tab"}));
  // The newly shown page has to be laid out before hit-testing can find its button, so the pending
  // layout is run here.
  model.LayoutIfNeeded();
  EXPECT_EQ(model.FindControlAt({5, 5}), model.FindControl(L"b1"));
  // Selecting the current page still returns true, so the return value does not tell whether
  // anything changed.
  EXPECT_TRUE(tab->SelectItem(1));
  EXPECT_EQ(log.lines.size(), 1u) << "selecting the shown page again sends nothing";
}

}  // namespace
}  // namespace kit
