#include "app/accessible_names.h"

namespace ph {

kit::AccessibleOptions WizardAccessibility() {
  kit::AccessibleOptions options;
  options.names = {
      {L"btnClose", L"关闭"},
      {L"chkAgree", L"已阅读并同意用户协议和隐私政策"},
      // Its images carry the words.
      {L"btnCustomInstall", L"自定义安装"},
      {L"editInstallPath", L"安装到"},
      {L"chkDesktopShortcut", L"添加到桌面快捷方式"},
      {L"chkTaskbarShortcut", L"添加到任务栏"},
      {L"chkStartMenuShortcut", L"添加到开始菜单"},
      {L"chkUserExperienceProgram", L"同意参加用户体验改善计划"},
      {L"btnCloseInstalling", L"关闭"},
      {L"progressInstall", L"安装进度"},
      {L"btnClose_successpage", L"关闭"},
  };
  return options;
}

kit::AccessibleOptions PromptDialogAccessibility() {
  kit::AccessibleOptions options;
  options.names = {{L"btnCloseDialog", L"关闭"}};
  options.dialog = true;
  return options;
}

}  // namespace ph
