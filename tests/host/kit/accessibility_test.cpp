// The accessible tree and the keyboard's focus order, on small layouts that show each rule.
#include "kit/core/accessibility.h"

#include <gtest/gtest.h>

#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/focus_order.h"
#include "window_fixture.h"

namespace kit {
namespace {

using kit_test::MakeStore;
using kit_test::NotifyLog;
using kit_test::RecordingHost;
using namespace accessible_state;

// Two pages; page 0 has a band below y 100 that a 100-pixel-high window cuts off.
constexpr char kLayout[] =
    "<Window size=\"300,100\"><Font id=\"1\" size=\"12\" underline=\"true\"/>"
    "<VerticalLayout name=\"root\"><TabLayout name=\"tab\">"
    "<VerticalLayout name=\"page0\">"
    "<Label name=\"title\" float=\"true\" pos=\"0,0,0,0\" width=\"100\" height=\"20\" text=\"Title\"/>"
    "<Control name=\"logo\" float=\"true\" pos=\"100,0,0,0\" width=\"20\" height=\"20\" bkcolor=\"#FF00FF00\"/>"
    "<Label name=\"blank\" float=\"true\" pos=\"120,0,0,0\" width=\"20\" height=\"20\"/>"
    "<Button name=\"close\" float=\"true\" pos=\"280,0,0,0\" width=\"12\" height=\"12\" normalimage=\"x.png\"/>"
    "<Button name=\"go\" float=\"true\" pos=\"10,30,0,0\" width=\"80\" height=\"30\" text=\"Go\" bkcolor=\"#FF1C91FF\"/>"
    "<CheckBox name=\"agree\" float=\"true\" pos=\"10,70,0,0\" width=\"16\" height=\"16\" tooltip=\"Agree\"/>"
    "<Button name=\"terms\" float=\"true\" pos=\"30,70,0,0\" width=\"50\" height=\"16\" text=\"Terms\" font=\"1\"/>"
    "<Button name=\"off\" float=\"true\" pos=\"90,70,0,0\" width=\"50\" height=\"16\" text=\"Off\" enabled=\"false\"/>"
    "<Container name=\"band\" float=\"true\" pos=\"0,100,0,0\" width=\"300\" height=\"50\">"
    "<Edit name=\"path\" float=\"true\" pos=\"10,10,0,0\" width=\"200\" height=\"30\" text=\"C:\\x\"/>"
    "</Container>"
    "</VerticalLayout>"
    "<VerticalLayout name=\"page1\">"
    "<Progress name=\"bar\" float=\"true\" pos=\"10,10,0,0\" width=\"200\" height=\"8\" min=\"20\" max=\"70\" value=\"30\"/>"
    "<Button name=\"done\" float=\"true\" pos=\"10,30,0,0\" width=\"80\" height=\"30\" text=\"Done\"/>"
    "</VerticalLayout>"
    "</TabLayout></VerticalLayout></Window>";

// Each test starts from kLayout at 300 x 100, with page 0 shown and the band that holds the path
// edit cut off below the window. Tests that need the edit lay the model out again at a height of
// 150.
class AccessibleTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = MakeStore({{"w.xml", kLayout}});
    model.SetHost(&host);
    ASSERT_TRUE(model.BuildFromLayout(*store, L"w.xml"));
    model.AddNotifier(&log);
    model.Layout(300, 100);
  }
  AccessibleTree Tree(AccessibleOptions options = {}) { return AccessibleTree(model, options); }
  CControlUI* Find(const wchar_t* name) { return model.FindControl(name); }
  std::vector<std::wstring> FocusNames() {
    std::vector<std::wstring> names;
    for (CControlUI* c : FocusOrder(model.GetRoot())) names.push_back(c->GetName());
    return names;
  }

  std::unique_ptr<ResourceStore> store;
  RecordingHost host;
  WindowModel model;
  NotifyLog log;
};

// One expected node. A row's position in the table is the node's index in the tree, so the rows
// stand in tree order: a parent, then its children.
struct Row {
  const wchar_t* control;  // nullptr: the root
  AccessibleRole role;
  const wchar_t* name;
  unsigned states;
  Rect location;
};

// Names come from several places: go uses its text, agree its tooltip although options offers
// another name, and close, path and bar take theirs from options. page0 carries the text of its
// title label, while page1 has no label and stays nameless.
TEST_F(AccessibleTreeTest, MirrorsTheControlsWithRolesNamesStatesAndLocations) {
  AccessibleOptions options;
  options.names = {{L"close", L"Close"}, {L"path", L"Folder"}, {L"bar", L"Progress"},
                   {L"agree", L"not used: the tooltip comes first"}};
  const AccessibleTree tree = Tree(options);
  // Locations are in window coordinates: path sits at 10,10 inside a band at 0,100, hence {10,
  // 110, 210, 140}. Hidden and disabled controls lose kFocusable and carry kInvisible or
  // kUnavailable alone.
  const Row rows[] = {
      {nullptr, AccessibleRole::Client, L"", 0, {0, 0, 300, 100}},
      {L"page0", AccessibleRole::Page, L"Title", 0, {0, 0, 300, 100}},
      {L"title", AccessibleRole::StaticText, L"Title", 0, {0, 0, 100, 20}},
      {L"close", AccessibleRole::PushButton, L"Close", kFocusable, {280, 0, 292, 12}},
      {L"go", AccessibleRole::PushButton, L"Go", kFocusable, {10, 30, 90, 60}},
      {L"agree", AccessibleRole::CheckButton, L"Agree", kFocusable, {10, 70, 26, 86}},
      {L"terms", AccessibleRole::Link, L"Terms", kFocusable, {30, 70, 80, 86}},
      {L"off", AccessibleRole::PushButton, L"Off", kUnavailable, {90, 70, 140, 86}},
      {L"path", AccessibleRole::EditableText, L"Folder", kInvisible, {10, 110, 210, 140}},
      {L"page1", AccessibleRole::Page, L"", kInvisible, {0, 0, 300, 100}},
      {L"bar", AccessibleRole::ProgressBar, L"Progress", kInvisible, {10, 10, 210, 18}},
      {L"done", AccessibleRole::PushButton, L"Done", kInvisible, {10, 30, 90, 60}},
  };
  // Asserted first, because the loop below indexes rows by node number.
  ASSERT_EQ(tree.Count(), static_cast<int>(std::size(rows)))
      << "the logo, the nameless label and the containers are left out";
  for (int i = 0; i < tree.Count(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.control ? row.control : L"root");
    EXPECT_EQ(tree.Control(i), row.control ? Find(row.control) : nullptr);
    EXPECT_EQ(tree.Role(i), row.role);
    EXPECT_EQ(tree.Name(i), row.name);
    EXPECT_EQ(tree.States(i), row.states);
    EXPECT_EQ(tree.Location(i), row.location);
  }
  // Node 9 is page1, numbered after the whole of page0's subtree, 2 to 8.
  EXPECT_EQ(tree.Children(AccessibleTree::kRoot), (std::vector<int>{1, 9}));
  EXPECT_EQ(tree.Children(1), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}))
      << "the band's edit belongs to the page";
  EXPECT_EQ(tree.Parent(8), 1);
  EXPECT_EQ(tree.NodeOf(Find(L"logo")), -1);
  EXPECT_EQ(tree.NodeAt({15, 35}), 4);
  EXPECT_EQ(tree.NodeAt({105, 5}), 1) << "over the logo: the page";
}

// One tree is built at the start and kept while the controls change: States and Value have to read
// the controls at each call, not a copy made with the tree.
TEST_F(AccessibleTreeTest, StatesAndValuesFollowTheControls) {
  const AccessibleTree tree = Tree();
  const int agree = tree.NodeOf(Find(L"agree"));
  const int path = tree.NodeOf(Find(L"path"));
  const int bar = tree.NodeOf(Find(L"bar"));
  auto* progress = static_cast<CProgressUI*>(Find(L"bar"));

  EXPECT_EQ(tree.Value(path), std::optional<std::wstring>(L"C:\\x"));
  EXPECT_EQ(tree.Name(path), L"") << "an edit's text is its value";
  // The minimum is taken off before dividing: (30 - 20) / (70 - 20) is 10 / 50, so 20%.
  EXPECT_EQ(tree.Value(bar), std::optional<std::wstring>(L"20%")) << "30 within 20..70";
  progress->SetValue(70);
  EXPECT_EQ(tree.Value(bar), std::optional<std::wstring>(L"100%"));
  EXPECT_EQ(tree.Value(agree), std::nullopt);

  static_cast<COptionUI*>(Find(L"agree"))->Selected(true);
  model.SetFocus(Find(L"agree"));
  EXPECT_EQ(tree.States(agree), kFocusable | kFocused | kChecked);

  model.Layout(300, 150);
  EXPECT_EQ(tree.States(path), kFocusable) << "the band is shown once the window is high enough";

  // agree still holds the focus here, on the page about to be hidden; the last check depends on
  // that.
  static_cast<CTabLayoutUI*>(Find(L"tab"))->SelectItem(1);
  model.Layout(300, 150);
  EXPECT_EQ(tree.States(tree.NodeOf(Find(L"page0"))), kInvisible);
  EXPECT_EQ(tree.States(agree) & kInvisible, kInvisible);
  // The progress bar comes before done on page 1 but takes no focus, so done is the first that
  // can.
  EXPECT_EQ(tree.States(tree.NodeOf(Find(L"done"))), kFocusable | kFocused)
      << "the focus left on the hidden page went to the new page's first control";
}

TEST_F(AccessibleTreeTest, DefaultActionIsTheClick) {
  AccessibleTree tree = Tree();
  // The returned text ends up at the end of the logged line and records the selection as it was at
  // that moment. dynamic_cast gives null for a plain button such as go, whose line gets no suffix.
  log.onNotify = [](TNotifyUI& msg) -> std::wstring {
    auto* option = dynamic_cast<COptionUI*>(msg.pSender);
    return option ? (option->IsSelected() ? L"=1" : L"=0") : L"";
  };
  const int agree = tree.NodeOf(Find(L"agree"));
  EXPECT_EQ(tree.DefaultAction(agree), L"Check") << "MSAA's verbs until the program gives its own";
  EXPECT_TRUE(tree.DoDefaultAction(agree));
  EXPECT_EQ(tree.DefaultAction(agree), L"Uncheck");
  EXPECT_TRUE(tree.DoDefaultAction(tree.NodeOf(Find(L"go"))));
  // click arrives while agree is still unselected (=0) and selectchanged after the switch (=1), so
  // a handler of click sees the old state.
  EXPECT_EQ(log.lines, (std::vector<std::wstring>{L"click:agree=0", L"selectchanged:agree=1",
                                                  L"click:go"}))
      << "the same notifications, in the same order, as a mouse click";

  // Emptied so that the final check covers the refused actions alone.
  log.lines.clear();
  EXPECT_FALSE(tree.DoDefaultAction(tree.NodeOf(Find(L"off")))) << "unavailable";
  EXPECT_FALSE(tree.DoDefaultAction(tree.NodeOf(Find(L"done")))) << "on a hidden page";
  EXPECT_FALSE(tree.DoDefaultAction(tree.NodeOf(Find(L"title")))) << "no action";
  EXPECT_FALSE(tree.DoDefaultAction(AccessibleTree::kRoot));
  EXPECT_TRUE(log.lines.empty());
}

// The description joins the labels' texts with line feeds, in layout order. blank has no text and
// is otherwise left out of the tree; naming it in options brings it in as the second line.
TEST_F(AccessibleTreeTest, DialogsAreDescribedByTheirTexts) {
  AccessibleOptions options;
  options.dialog = true;
  options.names = {{L"blank", L"Second line"}};
  const AccessibleTree tree = Tree(options);
  EXPECT_EQ(tree.Role(AccessibleTree::kRoot), AccessibleRole::Dialog);
  EXPECT_EQ(tree.Description(AccessibleTree::kRoot), L"Title\nSecond line");
  EXPECT_EQ(Tree().Description(AccessibleTree::kRoot), L"");
  EXPECT_EQ(Tree().Role(AccessibleTree::kRoot), AccessibleRole::Client);
}

// The whole list is compared, so order and absence count too. The bar reports its change although
// its page is hidden, and switching tabs gives two entries: the page that goes away, then the page
// that appears.
TEST_F(AccessibleTreeTest, ChangesAreReportedToTheHost) {
  static_cast<COptionUI*>(Find(L"agree"))->Selected(true);
  static_cast<CProgressUI*>(Find(L"bar"))->SetValue(40);
  static_cast<CProgressUI*>(Find(L"bar"))->SetValue(40);
  Find(L"title")->SetText(L"New");
  static_cast<CTabLayoutUI*>(Find(L"tab"))->SelectItem(1);
  using C = AccessibleChange;
  EXPECT_EQ(host.accessibleChanges,
            (std::vector<std::pair<CControlUI*, C>>{{Find(L"agree"), C::State},
                                                    {Find(L"bar"), C::Value},
                                                    {Find(L"title"), C::Text},
                                                    {Find(L"page0"), C::Visibility},
                                                    {Find(L"page1"), C::Visibility}}))
      << "an unchanged value is no change";
}

TEST_F(AccessibleTreeTest, TabVisitsTheShownControlsInLayoutOrder) {
  EXPECT_EQ(FocusNames(), (std::vector<std::wstring>{L"close", L"go", L"agree", L"terms"}))
      << "the cut-off edit and the disabled button are passed by";
  model.Layout(300, 150);
  EXPECT_EQ(FocusNames(), (std::vector<std::wstring>{L"close", L"go", L"agree", L"terms", L"path"}));

  // Back to the low window, so that terms rather than path is the last control again.
  model.Layout(300, 100);
  model.OnKeyDown(Key::Tab, true);
  EXPECT_EQ(model.GetFocus(), Find(L"terms")) << "Shift+Tab from nothing: the last one";
  model.OnKeyDown(Key::Tab);
  EXPECT_EQ(model.GetFocus(), Find(L"close")) << "wraps";
  model.OnKeyDown(Key::Tab, true);
  EXPECT_EQ(model.GetFocus(), Find(L"terms")) << "wraps backwards";

  static_cast<CTabLayoutUI*>(Find(L"tab"))->SelectItem(1);
  model.Layout(300, 100);
  EXPECT_EQ(FocusNames(), (std::vector<std::wstring>{L"done"}));
}

Rect Grown(const Rect& rc, int by) {
  return Rect{rc.left - by, rc.top - by, rc.right + by, rc.bottom + by};
}

// On a plate the ring is inset by its own width: go at {10, 30, 90, 60} gives {12, 32, 88, 58},
// and the inset doubles at 200. Without a plate it lies 3 pixels outside: terms at {30, 70, 80,
// 86} gives {27, 67, 83, 89}.
TEST_F(AccessibleTreeTest, FocusCueIsASolidRingThatStandsOutFromWhatIsUnderIt) {
  const FocusCueColours colours{0xFF1C91FFu, 0xFFFFFFFFu};
  struct Case {
    const wchar_t* control;
    int scale;
    std::optional<FocusCue> expected;
  };
  // The ring's rect is not cut to the window: the one for close starts at y -3, and clip carries
  // the limit separately.
  const Case cases[] = {
      // A blue plate: the ring inside it, in white.
      {L"go", 100, FocusCue{{12, 32, 88, 58}, 2, 0xFFFFFFFFu, {0, 0, 300, 100}}},
      {L"go", 200, FocusCue{{24, 64, 176, 116}, 4, 0xFFFFFFFFu, {0, 0, 600, 200}}},
      // No plate: round it, on the white page, in the accent.
      {L"terms", 100, FocusCue{{27, 67, 83, 89}, 2, 0xFF1C91FFu, {0, 0, 300, 100}}},
      {L"close", 100, FocusCue{{277, -3, 295, 15}, 2, 0xFF1C91FFu, {0, 0, 300, 100}}},
      {L"done", 100, std::nullopt},  // on the hidden page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.control) + L" at " + std::to_wstring(c.scale));
    // The scale is set before Layout, which then places the controls at that scale; the window
    // grows along, to 600 x 200 at 200.
    model.SetScale(c.scale);
    model.Layout(3 * c.scale, c.scale);
    const std::optional<FocusCue> cue = FocusCueFor(*Find(c.control), c.scale, colours);
    ASSERT_EQ(cue.has_value(), c.expected.has_value());
    if (!cue) continue;
    EXPECT_EQ(cue->rect, c.expected->rect);
    EXPECT_EQ(cue->width, c.expected->width);
    EXPECT_EQ(cue->argb, c.expected->argb);
    EXPECT_EQ(cue->clip, c.expected->clip);
    // The repainted area is the control grown by 3 pixels at 100 and 6 at 200, then cut to the
    // clip: for close, {277, -3, 295, 15} becomes {277, 0, 295, 15}. An inner ring gets the same
    // area, though it needs less.
    EXPECT_EQ(FocusCueRect(*Find(c.control), c.scale),
              Intersect(Grown(Find(c.control)->GetPos(), c.scale * 3 / 100), cue->clip))
        << "the area repainted covers either ring";
  }
  // A height of 150 again, as path is hidden in a lower window and a hidden control gets no cue.
  model.SetScale(100);
  model.Layout(300, 150);
  EXPECT_TRUE(FocusCueFor(*Find(L"path"), 100, colours).has_value())
      << "an edit with a plate is ringed from outside: its box covers the inside";
  EXPECT_GE(ContrastRatio(0xFFFFFFFFu, 0xFF1C91FFu), 3.0);
  // The order of the colours does not matter to the ratio: the darker one comes first here and the
  // result is still 21, the top of the scale.
  EXPECT_DOUBLE_EQ(ContrastRatio(0xFF000000u, 0xFFFFFFFFu), 21.0);
}

}  // namespace
}  // namespace kit
