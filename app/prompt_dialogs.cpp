#include "app/prompt_dialogs.h"

#include "app/accessible_names.h"
#include "kit/core/controls/control_ui.h"
#include "kit/win32/dpi.h"

namespace ph {

namespace {
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS |
                               WS_CLIPCHILDREN;  // 0x96C80000
constexpr DWORD kDialogExStyle = WS_EX_CONTROLPARENT;
constexpr UINT kCloseCode = 1;

bool IsClick(const kit::TNotifyUI& msg) { return msg.sType == kit::kNotifyClick; }
}  // namespace

CPromptDialog::CPromptDialog() {
  m_pm.SetAccessibility(PromptDialogAccessibility());
  m_pm.SetFocusCueColours(SkinFocusCueColours());
  m_pm.SetHighContrastOptions(SkinHighContrast());
}

void CPromptDialog::setDialogDPI(int dpi) {
  if (dpi == m_dialogDPI) return;
  m_pm.SetDPI(dpi);
  m_dialogDPI = dpi;
  if (kit::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

void CPromptDialog::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  delete this;
}

LRESULT CPromptDialog::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                           bool& handled) {
  return OnDialogMessage(message, wParam, lParam, handled);
}

LRESULT CPromptDialog::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                       bool& handled) {
  if (message != WM_DPICHANGED) return 0;
  setDialogDPI(LOWORD(wParam));
  if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
    SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  CenterWindow();
  // The kit's own handling of the message runs as well.
  handled = false;
  return 0;
}

CWarningDialog::CWarningDialog() { m_pm.SetKeyButtons(WarningKeyButtons()); }

void CWarningDialog::Notify(kit::TNotifyUI& msg) {
  // Every button of the warning only acknowledges it.
  if (IsClick(msg)) Close(kCloseCode);
}

const wchar_t* CWarningDialog::GetWindowClassName() const { return L"WarningDialog"; }

std::wstring CWarningDialog::GetSkinFile() {
  try {
    return L"warningDialog.xml";
  } catch (...) {
    throw "CWarningDialog::GetSkinFile";
  }
}

CCancelInstallHintDialog::CCancelInstallHintDialog() { m_pm.SetKeyButtons(HintKeyButtons()); }

void CCancelInstallHintDialog::Notify(kit::TNotifyUI& msg) {
  if (!IsClick(msg) || !msg.pSender) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"btnExit") {
    // The modal run ends on the quit message and posts it again for the wizard's loop; the
    // dialog stays open and ends with the process.
    PostQuitMessage(1);
  } else if (name == L"btnCancel") {
    Close(kCloseCode);
  }
}

const wchar_t* CCancelInstallHintDialog::GetWindowClassName() const {
  return L"CancelInstallHintDialog";
}

std::wstring CCancelInstallHintDialog::GetSkinFile() {
  try {
    // "Tint" is the name the skin archive carries.
    return L"CancelInstallTintDialog.xml";
  } catch (...) {
    throw "CCancelInstallHintDialog::GetSkinFile";
  }
}

const wchar_t* CInstallingCloseDialog::TitleFor(Moment moment) {
  return moment == Moment::kSetupRunning ? L"关闭窗口" : L"退出安装";
}

const wchar_t* CInstallingCloseDialog::GetWindowClassName() const {
  return L"InstallingCloseDialog";
}

std::wstring CInstallingCloseDialog::GetSkinFile() {
  return m_moment == Moment::kSetupRunning ? L"setupRunningDlg.xml" : L"cancelInstallDlg.xml";
}

void RunPromptDialog(CPromptDialog* dialog, HWND owner, const wchar_t* title) {
  if (!dialog->Create(owner, title, kDialogStyle, kDialogExStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT)) {
    // No window: the object may already have been deleted by its own final message.
    return;
  }
  dialog->setDialogDPI(kit::QueryPrimaryMonitorDpi());
  dialog->CenterWindow();
  dialog->ShowModal();
}

}  // namespace ph
