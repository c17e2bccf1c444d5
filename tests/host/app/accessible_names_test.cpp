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

struct Layout {
  const wchar_t* file;
  int width, height;
  kit::AccessibleOptions (*options)();
};

class NamedLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(NamedLayoutTest, EveryObjectHasANameAtEveryPage) {
  const Layout& layout = GetParam();
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), layout.file));
  model.Layout(layout.width, layout.height);
  const kit::AccessibleTree tree(model, layout.options());
  ASSERT_GT(tree.Count(), 3);
  for (int node = 1; node < tree.Count(); ++node) {
    SCOPED_TRACE(tree.Control(node)->GetName());
    EXPECT_FALSE(tree.Name(node).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Skin, NamedLayoutTest,
    ::testing::Values(Layout{L"installDlg.xml", 600, 560, &WizardAccessibility},
                      Layout{L"warningDialog.xml", 360, 164, &PromptDialogAccessibility},
                      Layout{L"CancelInstallTintDialog.xml", 460, 240, &PromptDialogAccessibility}));

std::vector<std::wstring> Names(const std::vector<kit::CControlUI*>& controls) {
  std::vector<std::wstring> names;
  for (const kit::CControlUI* c : controls) names.push_back(c->GetName());
  return names;
}

TEST(WizardKeyboardTest, TabOrderOfEachPageFoldedAndUnfolded) {
  kit::WindowModel model;
  ASSERT_TRUE(model.BuildFromLayout(Skin(), L"installDlg.xml"));
  auto* tab = static_cast<kit::CTabLayoutUI*>(model.FindControl(L"wizardTab"));
  const std::vector<std::wstring> folded = {L"btnClose",     L"btnAction",        L"chkAgree",
                                            L"btnAgreement", L"btnPrivacyPolicy", L"btnCustomInstall"};
  std::vector<std::wstring> unfolded = folded;
  for (const wchar_t* name : {L"editInstallPath", L"btnBrowse", L"chkDesktopShortcut",
                              L"chkTaskbarShortcut", L"chkStartMenuShortcut",
                              L"chkUserExperienceProgram"}) {
    unfolded.push_back(name);
  }
  for (const int scale : {100, 200}) {
    SCOPED_TRACE(scale);
    model.SetScale(scale);
    tab->SelectItem(0);
    model.Layout(6 * scale, 4 * scale);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())), folded);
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
    model.FindControl(L"btnRetry")->SetVisible(false);
    tab->SelectItem(2);
    model.Layout(6 * scale, 4 * scale);
    EXPECT_EQ(Names(kit::FocusOrder(model.GetRoot())),
              (std::vector<std::wstring>{L"btnClose_successpage", L"btnUse"}));
  }
}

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

}  // namespace
}  // namespace ph
