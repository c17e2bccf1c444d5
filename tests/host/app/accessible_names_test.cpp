// The real skin with the program's tables of names: every object a screen reader reaches has a
// name, and Tab visits exactly the controls the user sees.
#include "app/accessible_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/focus_order.h"
#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"

namespace ph {
namespace {

using kit::AccessibleRole;

// Loads the skin archive into one ResourceStore on first use and checks what the program's
// accessibility and key tables make of its layouts. Each test builds a fresh WindowModel from that
// shared store, so focus, page and visibility set in one test do not reach another. After a layout
// pass, a test reads an AccessibleTree, the focus order or the clicks a key causes, and compares
// controls by name. The store is allocated once and never deleted, so it outlives every model
// built from it.
const kit::ResourceStore& Skin() {
  static kit::ResourceStore* store = [] {
    auto* s = new kit::ResourceStore;
    // Binary mode matters on Windows, where a text stream would translate line endings and so
    // damage the zip data.
    std::ifstream file(PH_SKIN_ZIP_PATH, std::ios::binary);
    // The extra parentheses round the first argument keep this a variable: without them the line
    // would declare a function named bytes.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    s->Register(bytes.data(), bytes.size());
    return s;
  }();
  return *store;
}

// One row of the parameter table: a layout file, the size to lay it out at, and the function that
// yields its options. Holding the function instead of its result means the options are made inside
// the running test, not while the tests are registered.
struct Layout {
  const wchar_t* file;
  int width, height;
  kit::AccessibleOptions (*options)();
};

class NamedLayoutTest : public ::testing::TestWithParam<Layout> {};

// Walks the whole tree of one layout, without choosing a page first.
TEST_P(NamedLayoutTest, EveryObjectHasANameAtEveryPage) {
  const Layout& layout = GetParam();
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), layout.file));
  model.Layout(layout.width, layout.height);
  const kit::AccessibleTree tree(model, layout.options());
  // Guards the loop below, which would pass without checking anything if the tree held only its
  // first node.
  ASSERT_GT(tree.Count(), 3);
  // Node 0 is left out of the check, so the loop starts at 1.
  for (int node = 1; node < tree.Count(); ++node) {
    // The trace gives the control's layout name, because the accessible name under test is the
    // very thing that is empty when this fails.
    SCOPED_TRACE(tree.Control(node)->GetName());
    EXPECT_FALSE(tree.Name(node).empty());
  }
}

// The wizard gets 560 of height, the unfolded size of the keyboard test, instead of the folded
// 400.
INSTANTIATE_TEST_SUITE_P(
    Skin, NamedLayoutTest,
    ::testing::Values(Layout{L"installDlg.xml", 600, 560, &WizardAccessibility},
                      Layout{L"warningDialog.xml", 360, 164, &PromptDialogAccessibility},
                      Layout{L"CancelInstallTintDialog.xml", 460, 240, &PromptDialogAccessibility}));

// Turns controls into their names in the same order, so that a failed comparison prints names
// instead of addresses. The pointers must not be null.
std::vector<std::wstring> Names(const std::vector<kit::CControlUI*>& controls) {
  std::vector<std::wstring> names;
  for (const kit::CControlUI* c : controls) names.push_back(c->GetName());
  return names;
}

// One model goes through both scales and all three pages, so each step has to undo what the one
// before it left behind.
TEST(WizardKeyboardTest, TabOrderOfEachPageFoldedAndUnfolded) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  auto* tab = static_cast<kit::CTabLayoutUI*>(model.FindControl(L"wizardTab"));
  const std::vector<std::wstring> folded = {L"btnClose",     L"btnAction",        L"chkAgree",
                                            L"btnAgreement", L"btnPrivacyPolicy", L"btnCustomInstall"};
  // Unfolding only appends: the folded order stays as the start of the longer list, and the six
  // options follow it.
  std::vector<std::wstring> unfolded = folded;
  for (const wchar_t* name : {L"editInstallPath", L"btnBrowse", L"chkDesktopShortcut",
                              L"chkTaskbarShortcut", L"chkStartMenuShortcut",
                              L"chkUserExperienceProgram"}) {
    unfolded.push_back(name);
  }
  // Sizes grow with the scale: 100 gives 600 x 400 folded and 600 x 560 unfolded, 200 gives 1200 x
  // 800 and 1200 x 1120. The expected order is the same at both.
  for (const int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    model.SetScale(scale);
    // Needed for the second scale, since the first one ends on page 2.
    tab->SelectItem(0);
    model.Layout(6 * scale, 4 * scale);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())), folded);
    // Only the height changes here and nothing presses btnCustomInstall: the taller layout alone
    // brings the six options into the order. Multiplying by 56 before dividing by 10 keeps 5.6
    // times the scale exact in whole numbers.
    model.Layout(6 * scale, 56 * scale / 10);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())), unfolded);
    tab->SelectItem(1);
    model.Layout(6 * scale, 4 * scale);
    // The retry button takes its place once a failure shows it.
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())),
              (std::vector<std::wstring>{L"btnCloseInstalling"}));
    model.FindControl(L"btnRetry")->SetVisible(true);
    model.Layout(6 * scale, 4 * scale);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())),
              (std::vector<std::wstring>{L"btnCloseInstalling", L"btnRetry"}));
    // Hidden again because the next scale uses the same model and expects this page to start with
    // the close button alone.
    model.FindControl(L"btnRetry")->SetVisible(false);
    tab->SelectItem(2);
    model.Layout(6 * scale, 4 * scale);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())),
              (std::vector<std::wstring>{L"btnClose_successpage", L"btnUse"}));
  }
}

// Roles are asked for controls of several pages at once, and btnRetry is never made visible here,
// so the tree has to give a role to controls that are not on show. btnCustomInstall counts as a
// check button in spite of its name.
TEST(WizardAccessibilityTest, TheTwoAgreementButtonsAreLinks) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  model.Layout(600, 400);
  const kit::AccessibleTree tree(model, WizardAccessibility());
  auto role = [&](const wchar_t* name) { return tree.Role(tree.NodeOf(model.FindControl(name))); };
  EXPECT_EQ(role(L"btnAgreement"), AccessibleRole::Link);
  EXPECT_EQ(role(L"btnPrivacyPolicy"), AccessibleRole::Link);
  EXPECT_EQ(role(L"btnAction"), AccessibleRole::PushButton);
  EXPECT_EQ(role(L"btnClose"), AccessibleRole::PushButton);
  EXPECT_EQ(role(L"btnCloseInstalling"), AccessibleRole::PushButton);
  EXPECT_EQ(role(L"btnRetry"), AccessibleRole::PushButton);
  EXPECT_EQ(role(L"btnCustomInstall"), AccessibleRole::CheckButton);
}

// Records the clicks a key press makes.
struct ClickLog : kit::INotifyUI {
  void Notify(kit::TNotifyUI& msg) override {
    // Other notifications, such as those a focus change may send, are ignored. The name is stored
    // as a string, so the log does not depend on the control afterwards.
    if (msg.sType == kit::kNotifyClick) clicks.push_back(msg.pSender->GetName());
  }
  std::vector<std::wstring> clicks;
};

// Sends one key to the model with the named control focused, or with no focus when the name is
// null, and returns the names of the clicked controls in order.
std::vector<std::wstring> Press(kit::WindowModel& model, kit::Key key,
                                const wchar_t* focus = nullptr) {
  ClickLog log;
  model.AddNotifier(&log);
  model.SetFocus(focus ? model.FindControl(focus) : nullptr);
  model.OnKeyDown(key);
  // The log is a local object, so it has to be taken off the model before returning, or the model
  // would keep a pointer to a dead notifier.
  model.RemoveNotifier(&log);
  return log.clicks;
}

TEST(WizardKeyboardTest, EnterPressesTheMainButtonAndEscapeTheCancelOne) {
  using V = std::vector<std::wstring>;
  // One key press and the exact list of clicks expected from it; an empty list means that the key
  // must press nothing. The page only counts for a layout that has a wizardTab.
  struct Case {
    const wchar_t* layout;
    kit::KeyButtons (*buttons)();
    int page;
    kit::Key key;
    const wchar_t* focus;
    V clicks;
    // Last and with a default, so that only the rows that need it have to name it.
    bool failureShown = false;  // 重试 shown, as after a failure
  };
  const kit::Key enter = kit::Key::Enter, escape = kit::Key::Escape, space = kit::Key::Space;
  // Rows come in contrasting groups. On page 0, Enter on the focused btnClose presses btnClose,
  // but on the check box it goes to btnAction. On page 1, Enter without focus presses nothing
  // until failureShown is set, and then btnRetry.
  const Case cases[] = {
      {L"installDlg.xml", &WizardKeyButtons, 0, enter, nullptr, V{L"btnAction"}},
      // A focused check box: Enter presses the page's main button, Space toggles the box.
      {L"installDlg.xml", &WizardKeyButtons, 0, enter, L"chkAgree", V{L"btnAction"}},
      {L"installDlg.xml", &WizardKeyButtons, 0, space, L"chkAgree", V{L"chkAgree"}},
      {L"installDlg.xml", &WizardKeyButtons, 0, enter, L"btnCustomInstall", V{L"btnAction"}},
      {L"installDlg.xml", &WizardKeyButtons, 0, enter, L"btnClose", V{L"btnClose"}},
      {L"installDlg.xml", &WizardKeyButtons, 0, space, nullptr, V{}},
      {L"installDlg.xml", &WizardKeyButtons, 0, escape, nullptr, V{L"btnClose"}},
      {L"installDlg.xml", &WizardKeyButtons, 0, escape, L"btnAction", V{L"btnClose"}},
      {L"installDlg.xml", &WizardKeyButtons, 1, enter, nullptr, V{}},
      // The installing page: Escape is its close icon; Enter presses 重试 once it shows.
      {L"installDlg.xml", &WizardKeyButtons, 1, escape, nullptr, V{L"btnCloseInstalling"}},
      {L"installDlg.xml", &WizardKeyButtons, 1, enter, nullptr, V{L"btnRetry"}, true},
      {L"installDlg.xml", &WizardKeyButtons, 1, enter, L"btnRetry", V{L"btnRetry"}, true},
      {L"installDlg.xml", &WizardKeyButtons, 1, escape, L"btnRetry", V{L"btnCloseInstalling"}, true},
      {L"installDlg.xml", &WizardKeyButtons, 2, enter, nullptr, V{L"btnUse"}},
      {L"installDlg.xml", &WizardKeyButtons, 2, enter, L"btnClose_successpage",
       V{L"btnClose_successpage"}},
      {L"installDlg.xml", &WizardKeyButtons, 2, escape, nullptr, V{}},
      {L"warningDialog.xml", &WarningKeyButtons, 0, enter, nullptr, V{L"btnConfirm"}},
      {L"warningDialog.xml", &WarningKeyButtons, 0, enter, L"btnCancel", V{L"btnCancel"}},
      {L"warningDialog.xml", &WarningKeyButtons, 0, escape, nullptr, V{L"btnCloseDialog"}},
      {L"CancelInstallTintDialog.xml", &HintKeyButtons, 0, enter, nullptr, V{L"btnCancel"}},
      {L"CancelInstallTintDialog.xml", &HintKeyButtons, 0, enter, L"btnExit", V{L"btnExit"}},
      {L"CancelInstallTintDialog.xml", &HintKeyButtons, 0, escape, L"btnExit", V{L"btnCancel"}},
      // The installing page's questions: Enter and Escape keep the window, its primary button
      // leaves only when pressed.
      {L"cancelInstallDlg.xml", &HintKeyButtons, 0, enter, nullptr, V{L"btnCancel"}},
      {L"cancelInstallDlg.xml", &HintKeyButtons, 0, escape, L"btnExit", V{L"btnCancel"}},
      {L"cancelInstallDlg.xml", &HintKeyButtons, 0, enter, L"btnExit", V{L"btnExit"}},
      {L"setupRunningDlg.xml", &HintKeyButtons, 0, enter, nullptr, V{L"btnCancel"}},
      {L"setupRunningDlg.xml", &HintKeyButtons, 0, escape, nullptr, V{L"btnCancel"}},
      {L"setupRunningDlg.xml", &HintKeyButtons, 0, space, L"btnExit", V{L"btnExit"}},
  };
  for (const Case& c : cases) {
    // A null focus is printed as a dash, since adding a null pointer to a wstring is undefined.
    SCOPED_TRACE(std::wstring(c.layout) + L" page " + std::to_wstring(c.page) + L" focus " +
                 (c.focus ? c.focus : L"-"));
    // A new model for each row keeps the page, the focus and a shown btnRetry from leaking into
    // the next one.
    kit::WindowModel model;
    ASSERT_TRUE(model.BuildFromLayout(Skin(), c.layout));
    model.SetKeyButtons(c.buttons());
    // The cast keeps a null pointer null, so a layout without this control skips the page choice.
    if (auto* tab = static_cast<kit::CTabLayoutUI*>(model.FindControl(L"wizardTab"))) {
      tab->SelectItem(c.page);
    }
    if (c.failureShown) model.FindControl(L"btnRetry")->SetVisible(true);
    model.Layout(600, 400);
    EXPECT_EQ(Press(model, c.key, c.focus), c.clicks);
  }
}

// Checks both sides of the pairing: the control takes the label's text as its name, and the label
// no longer appears as a text of its own.
TEST(WizardAccessibilityTest, ALabelBesideAControlIsItsNameAndNotRepeated) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  for (const int scale : {100, 150, 200}) {
    SCOPED_TRACE(scale);
    model.SetScale(scale);
    model.Layout(6 * scale, 56 * scale / 10);
    // Built anew after each layout, so that the pairing is tested with the positions of that
    // scale.
    const kit::AccessibleTree tree(model, WizardAccessibility());
    auto name = [&](const wchar_t* control) {
      return tree.Name(tree.NodeOf(model.FindControl(control)));
    };
    EXPECT_EQ(name(L"chkDesktopShortcut"), L"添加到桌面快捷方式");
    EXPECT_EQ(name(L"chkTaskbarShortcut"), L"添加到任务栏");
    EXPECT_EQ(name(L"chkStartMenuShortcut"), L"添加到开始菜单");
    EXPECT_EQ(name(L"chkUserExperienceProgram"), L"同意参加用户体验改善计划");
    EXPECT_EQ(name(L"editInstallPath"), L"安装到");
    EXPECT_EQ(name(L"chkAgree"), L"已阅读并同意用户协议和隐私政策") << "the table's fuller name";
    std::vector<std::wstring> texts;
    for (int node = 1; node < tree.Count(); ++node) {
      if (tree.Role(node) == AccessibleRole::StaticText) texts.push_back(tree.Name(node));
    }
    // An exact list, order included: 安装到, for example, may not show up here because it already
    // names editInstallPath. Texts of the later pages are in it although no page was chosen.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"像素港湾", L"和", L"正在安装，请稍等...", L"0%",
                                                L"安装成功"}));
  }
}

// No layout runs between choosing a page and reading the focus, so SelectItem itself has to move
// it.
TEST(WizardKeyboardTest, ANewPageTakesTheFocusLeftOnTheOldOne) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  // The key table supplies the main button. On page 2, btnClose_successpage comes first in the Tab
  // order, yet btnUse is expected to get the focus.
  model.SetKeyButtons(WizardKeyButtons());
  model.Layout(600, 400);
  auto* tab = static_cast<kit::CTabLayoutUI*>(model.FindControl(L"wizardTab"));
  model.SetFocus(model.FindControl(L"btnAction"));
  tab->SelectItem(1);
  EXPECT_EQ(model.GetFocus(), model.FindControl(L"btnCloseInstalling"))
      << "the installing page's first shown control: its close icon";
  tab->SelectItem(2);
  EXPECT_EQ(model.GetFocus(), model.FindControl(L"btnUse")) << "立即体验, its main button";
}

// The verb follows the role: a push button, a link and a check box each answer with a different
// one.
TEST(WizardAccessibilityTest, TheProgramGivesTheKitItsVerbsAndMessageName) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  model.Layout(600, 400);
  const kit::AccessibleTree tree(model, WizardAccessibility());
  auto action = [&](const wchar_t* name) {
    return tree.DefaultAction(tree.NodeOf(model.FindControl(name)));
  };
  EXPECT_EQ(action(L"btnAction"), L"按下");
  EXPECT_EQ(action(L"btnAgreement"), L"跳转");
  EXPECT_EQ(action(L"chkAgree"), L"选中");
  EXPECT_EQ(PromptDialogAccessibility().verbs.press, L"按下");
  EXPECT_EQ(WizardAccessibility().workMessageName, L"Pixelharbour.Kit.AccessibleWork");
  // Comparing the two options with each other makes the wizard and the prompts agree on one
  // message name.
  EXPECT_EQ(PromptDialogAccessibility().workMessageName, WizardAccessibility().workMessageName);
}

}  // namespace
}  // namespace ph
