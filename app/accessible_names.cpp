#include "app/accessible_names.h"

namespace ph {

namespace {

// What every window of the program gives the kit: the action verbs in the program's language and
// the name of the kit's private message.
kit::AccessibleOptions ProgramAccessibility() {
  kit::AccessibleOptions options;
  options.verbs = kit::AccessibleVerbs{L"按下", L"跳转", L"选中", L"取消选中"};
  options.workMessageName = L"Pixelharbour.Kit.AccessibleWork";
  return options;
}

}  // namespace

kit::AccessibleOptions WizardAccessibility() {
  kit::AccessibleOptions options = ProgramAccessibility();
  options.names = {
      {L"btnClose", L"关闭"},
      // Its label "已阅读并同意" goes on in the two links.
      {L"chkAgree", L"已阅读并同意用户协议和隐私政策"},
      // Its images carry the words.
      {L"btnCustomInstall", L"自定义安装"},
      {L"btnCloseInstalling", L"关闭"},
      {L"progressInstall", L"安装进度"},
      {L"btnClose_successpage", L"关闭"},
  };
  return options;
}

kit::AccessibleOptions PromptDialogAccessibility() {
  kit::AccessibleOptions options = ProgramAccessibility();
  options.names = {{L"btnCloseDialog", L"关闭"}};
  options.dialog = true;
  return options;
}

kit::KeyButtons WizardKeyButtons() {
  return kit::KeyButtons{{L"btnAction", L"btnRetry", L"btnUse"}, {L"btnClose", L"btnCloseInstalling"}};
}

kit::KeyButtons WarningKeyButtons() {
  return kit::KeyButtons{{L"btnConfirm"}, {L"btnCloseDialog"}};
}

kit::KeyButtons HintKeyButtons() { return kit::KeyButtons{{L"btnCancel"}, {L"btnCancel"}}; }

kit::FocusCueColours SkinFocusCueColours() { return kit::FocusCueColours{0xFF1C91FFu, 0xFFFFFFFFu}; }

kit::HighContrastOptions SkinHighContrast() {
  kit::HighContrastOptions options;
  options.contentImages = {L"img/install_bg.png"};
  return options;
}

}  // namespace ph
