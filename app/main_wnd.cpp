#include "app/main_wnd.h"


#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "app/accessible_names.h"
#include "app/prompt_dialogs.h"
#include "app/system_check.h"
#include "app/unelevated_open.h"
#include "app/wizard_sizing.h"
#include "common/build_settings.h"
#include "common/clock.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/trace.h"
#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/check_box_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "location/folder_picker.h"
#include "location/install_location.h"
#include "location/install_path_rules.h"
#include "pipeline/hand_off.h"
#include "pipeline/hand_off_rules.h"
#include "pipeline/launch_copy.h"
#include "pipeline/manifest.h"
#include "pipeline/messages.h"

namespace ph {

namespace {

constexpr std::size_t kTraceCapacity = 128;
constexpr int kOptionsPage = 0;
constexpr int kInstallingPage = 1;
constexpr int kFinishedPage = 2;
constexpr WORD kWindowIconId = 107;
// Posted to itself from the first paint, so it comes before any input: what the first frame
// does not show waits until the wizard is on the screen.
constexpr UINT kFinishStart = WM_APP + 1;
// How long the resolved folder stays on the screen before the installing page.
constexpr std::uint32_t kResolvedFolderPauseMs = 500;
constexpr wchar_t kAgreementPath[] = L"/useragreement.html";
constexpr wchar_t kTooOldText[] = L"本程序要求 Windows 10 或更高版本。";
constexpr wchar_t kTooOldCaption[] = L"系统不兼容";

// A box the layout lacks counts as not ticked, so without chkAgree the install cannot start.
bool IsTicked(const kit::COptionUI* box) { return box && box->IsSelected(); }

// The work area of the window's monitor (the primary one's before the window exists).
RECT WorkAreaOf(HWND window) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  const HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                  : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  }
  return info.rcWork;
}

}  // namespace

CMainWnd::CMainWnd() {
  m_pm.SetAccessibility(WizardAccessibility());
  m_pm.SetKeyButtons(WizardKeyButtons());
  m_pm.SetFocusCueColours(SkinFocusCueColours());
  m_pm.SetHighContrastOptions(SkinHighContrast());
}

const wchar_t* CMainWnd::GetWindowClassName() const { return kWizardWindowClass; }

std::wstring CMainWnd::GetSkinFile() { return L"installDlg.xml"; }

void CMainWnd::InitWindow() {
  BindControls();

  const HWND hwnd = GetHWND();
  if (!hwnd || !IsWindow(hwnd)) throw "CMainWnd::Init";
  // The prefill and the icons follow the first paint (FinishStart): the folded window does
  // not show the path edit, and neither is start-up time.
  m_taskbar.Attach(hwnd);
}

void CMainWnd::FinishStart() {
  if (m_editInstallPath) m_editInstallPath->SetText(PrefillInstallPath());
  // A WM_DPICHANGED that came first has already handed the newer DPI to the kit.
  if (m_firstSetDPI) setDPI(m_displayDPI);
  SetWindowIcons();
}

void CMainWnd::SetWindowIcons() {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  const HICON bigIcon = LoadIconW(module, MAKEINTRESOURCEW(kWindowIconId));
  const HICON smallIcon = LoadIconW(module, MAKEINTRESOURCEW(kWindowIconId));
  if (bigIcon && smallIcon) {
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  }
}

void CMainWnd::BindControls() {
  auto bind = [this](auto*& field, const wchar_t* name) {
    using Control = std::remove_reference_t<decltype(*field)>;
    field = dynamic_cast<Control*>(m_pm.FindControl(name));
  };
  bind(m_wizardTab, L"wizardTab");
  bind(m_chkAgree, L"chkAgree");
  bind(m_btnAgreement, L"btnAgreement");
  bind(m_btnPrivacyPolicy, L"btnPrivacyPolicy");
  bind(m_btnCustomInstall, L"btnCustomInstall");
  bind(m_btnAction, L"btnAction");
  bind(m_btnClose, L"btnClose");
  bind(m_editInstallPath, L"editInstallPath");
  // The box takes every folder that can be created, so a typed folder is never cut.
  static_assert(kCreationPathCapacity - 1 == 259, "the maxchar below");
  if (m_editInstallPath) m_editInstallPath->SetAttribute("maxchar", "259");
  bind(m_btnBrowse, L"btnBrowse");
  bind(m_chkDesktopShortcut, L"chkDesktopShortcut");
  bind(m_chkTaskbarShortcut, L"chkTaskbarShortcut");
  bind(m_chkStartMenuShortcut, L"chkStartMenuShortcut");
  bind(m_chkUserExperienceProgram, L"chkUserExperienceProgram");
  bind(m_btnClose_successpage, L"btnClose_successpage");
  bind(m_btnUse, L"btnUse");
  m_installingPage.Bind(m_pm, m_hWnd, m_taskbar);
}

void CMainWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  PostQuitMessage(0);
  delete this;
}

void CMainWnd::Notify(kit::TNotifyUI& msg) {
  if (msg.sType != kit::kNotifyClick || !msg.pSender) {
    WindowImplBase::Notify(msg);
    return;
  }
  const kit::CControlUI* sender = msg.pSender;
  auto is = [sender](const kit::CControlUI* control) { return control && control == sender; };

  if (is(m_btnAgreement) || is(m_btnPrivacyPolicy)) {
    OpenAgreementPage();
  } else if (is(m_btnCustomInstall)) {
    // The box changes its state only after this notification: not selected yet means the user
    // is ticking it.
    FoldOrUnfoldPanel(m_btnCustomInstall->IsSelected());
  } else if (is(m_btnAction)) {
    RunInstallSequence();
  } else if (is(m_btnClose)) {
    ShowCancelInstallHint();
  } else if (is(m_btnBrowse)) {
    BrowseForInstallFolder();
  } else if (is(m_btnClose_successpage)) {
    NotifyFullSetup(WM_SETUP_CLOSE);
  } else if (is(m_btnUse)) {
    NotifyFullSetup(WM_SETUP_USE_NOW);
  } else if (m_installingPage.IsRetryButton(sender)) {
    m_installingPage.Retry(m_hWnd);
  } else if (m_installingPage.IsCloseIcon(sender)) {
    CloseFromInstallingPage();
  } else if (m_installingPage.IsOfficialSiteLink(sender)) {
    OpenOfficialSite();
  } else {
    WindowImplBase::Notify(msg);
  }
}

LRESULT CMainWnd::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                      bool& handled) {
  // Nothing here marks a message handled: the kit always goes on with its own processing.
  if (m_taskbar.HandleMessage(message)) return 0;
  switch (message) {
    case WM_PAINT:
      // Seen before the kit paints; the posted message is taken once this paint is done.
      if (!m_finishStartPosted) {
        m_finishStartPosted = PostMessageW(m_hWnd, kFinishStart, 0, 0) != FALSE;
      }
      return 0;
    case kFinishStart:
      // Once only, whoever else posts it.
      if (!m_startFinished) {
        m_startFinished = true;
        FinishStart();
      }
      return 0;
    case WM_DPICHANGED:
      AdjustWindowSize(wParam, handled);
      return 0;
    case WM_EXITSIZEMOVE:
      // A drag that took the close icon off the screen is undone just enough; read from the
      // window itself, not from what a message says.
      KeepCloseIconOnScreen();
      return 0;
    case WM_INSTALL_PROGRESS:
      ShowProgress(static_cast<int>(wParam));
      return static_cast<LRESULT>(wParam);
    case WM_INSTALL_FINISHED:
      if (m_wizardTab) m_wizardTab->SelectItem(kFinishedPage);
      ShowFinishedOnTaskbar();
      RemoveCachedSetupAfterInstall();
      return 0;
    case WM_DOWNLOAD_COMPLETE:
      LaunchFullSetup(lParam);
      return 0;
    case WM_PIPELINE_STAGE:
      m_installingPage.OnStage(wParam, lParam);
      return 0;
    case WM_TIMER:
      if (wParam == InstallingPage::kTimerId) m_installingPage.OnTimer();
      return 0;
    case WM_DOWNLOAD_BYTES:
      m_installingPage.OnBytes(wParam, lParam);
      return 0;
    case WM_PIPELINE_FAILED:
      // The page shows only a failure of its own pipeline; the taskbar and the flash, which
      // start nothing, follow every one.
      if (m_installingPage.OnFailed(wParam, lParam)) FocusOnFailure();
      ShowFailureOnTaskbar();
      return 0;
    default:
      return 0;
  }
}

// ---- sizing ----

unsigned CMainWnd::KitScale() const { return static_cast<unsigned>(m_pm.GetScale()); }

void CMainWnd::setDPI(int dpi) {
  TraceFormat(kTraceCapacity, L"setDPI: Received DPI = %d\n", dpi);
  // The snapped step, or a smaller one where the unfolded window would not fit the screen.
  const RECT work = WorkAreaOf(m_hWnd);
  const int step = FittingDpiStep(dpi, work.right - work.left, work.bottom - work.top);
  if (!m_firstSetDPI && step == m_currentDPI) return;
  m_pm.SetDPI(step);
  m_currentDPI = step;
  m_firstSetDPI = false;
  TraceFormat(kTraceCapacity, L"setDPI: Updated m_currentDPI = %d\n", step);
  if (kit::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
}

void CMainWnd::ScaleForDisplay(int dpi) {
  m_displayDPI = dpi;
  // The same step setDPI will take, so that the first frame is not followed by a jump.
  const RECT work = WorkAreaOf(m_hWnd);
  m_pm.SetDPI(FittingDpiStep(dpi, work.right - work.left, work.bottom - work.top));
}

void CMainWnd::PlaceForDisplay(int dpi) {
  ScaleForDisplay(dpi);  // a change only when the window's monitor is another than the primary
  CenterWindow();
}

LRESULT CMainWnd::AdjustWindowSize(WPARAM wParam, bool& handled) {
  // This comes before the resize because KitScale must already report the new step.
  setDPI(LOWORD(wParam));
  if (!m_hWnd || !IsWindow(m_hWnd)) return 0;

  // Without a tab control the window is sized as the options page, where the panel's box decides
  // the height.
  const int page = m_wizardTab ? m_wizardTab->GetCurSel() : kOptionsPage;
  // The rectangle Windows suggests is not used: the corner stays, the size is the step's.
  const AppliedSize size =
      ResizeToLogicalHeight(WizardLogicalHeight(page, IsTicked(m_btnCustomInstall)), false);
  TraceFormat(kTraceCapacity, L"AdjustWindowSize: New Size = %dx%d, Scale = %.2f, Page = %d\n",
              size.width, size.height, static_cast<double>(size.scale) / 100.0, page);
  if (kit::CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  handled = false;
  return 0;
}

void CMainWnd::FoldOrUnfoldPanel(bool selectedBeforeClick) {
  // Unfolding also brings the window to the top.
  const bool unfold = !selectedBeforeClick;
  ResizeToLogicalHeight(unfold ? kWizardUnfoldedHeight : kWizardFoldedHeight, unfold);
}

void CMainWnd::FoldForInstalling() { ResizeToLogicalHeight(kWizardFoldedHeight, false); }

CMainWnd::AppliedSize CMainWnd::ResizeToLogicalHeight(int logicalHeight, bool bringToTop) {
  RECT window = {};
  GetWindowRect(m_hWnd, &window);
  const unsigned scale = KitScale();
  const int width = ScaledWindowLength(scale, kWizardLogicalWidth);
  const int height = ScaledWindowLength(scale, logicalHeight);
  // Grown past its monitor's work area (unfolded, a larger DPI), the window moves back inside.
  const POINT corner = CornerInsideWorkArea(width, height);
  const bool moved = corner.x != window.left || corner.y != window.top;
  if (bringToTop) {
    SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, width, height,
                 (moved ? 0 : SWP_NOMOVE) | SWP_NOACTIVATE);
  } else {
    SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return AppliedSize{width, height, scale};
}

void CMainWnd::KeepCloseIconOnScreen() {
  RECT window = {};
  if (!GetWindowRect(m_hWnd, &window)) return;
  const RECT work = WorkAreaOf(m_hWnd);
  const ScreenRect kept = ph::KeepCloseIconOnScreen(
      ScreenRect{window.left, window.top, window.right, window.bottom}, KitScale(),
      ScreenRect{work.left, work.top, work.right, work.bottom});
  if (kept.left == window.left && kept.top == window.top) return;
  SetWindowPos(m_hWnd, nullptr, kept.left, kept.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- options page ----

void CMainWnd::OpenAgreementPage() {
  const std::wstring address = std::wstring(settings::kServerAddress) + kAgreementPath;
  OpenUnelevated(L"open", address);
}

void CMainWnd::RunInstallSequence() {
  if (!IsTicked(m_chkAgree)) {
    ShowWarningDialog();
    return;
  }
  if (!IsWindows10OrLater()) {
    MessageBoxW(m_hWnd, kTooOldText, kTooOldCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  // Kept from here to the hand-off: the edit box only shows it.
  m_installFolder =
      ResolveInstallPath(m_editInstallPath ? m_editInstallPath->GetText() : std::wstring());
  if (m_editInstallPath) {
    m_editInstallPath->SetText(m_installFolder);
    m_editInstallPath->Invalidate();
  }
  UpdateWindow(m_hWnd);
  // The user sees the resolved folder for a moment; no worker exists yet.
  Pause(kResolvedFolderPauseMs);
  FoldForInstalling();
  m_installingPage.Begin();
  if (m_wizardTab) m_wizardTab->SelectItem(kInstallingPage);
  InstallStart();
}

void CMainWnd::BrowseForInstallFolder() {
  if (!m_editInstallPath) return;
  std::wstring start = m_editInstallPath->GetText();
  if (start.empty()) start = kPickerStartFolder;
  // An empty result leaves the field's text untouched.
  if (const std::optional<std::wstring> picked = BrowseInstallFolder(m_hWnd, start)) {
    m_editInstallPath->SetText(*picked);
    m_editInstallPath->Invalidate();
  }
}

// The dialog is not deleted here: once its window exists, it deletes itself in its final message.
void CMainWnd::ShowWarningDialog() { RunPromptDialog(new CWarningDialog(), m_hWnd, L"警告"); }

void CMainWnd::ShowCancelInstallHint() {
  RunPromptDialog(new CCancelInstallHintDialog(), m_hWnd, L"取消安装");
}

// ---- install pipeline, UI side ----

void CMainWnd::InstallStart() {
  if (m_wizardTab) m_wizardTab->SelectItem(kInstallingPage);
  // The installing page is on the screen before any network work begins.
  m_pm.Invalidate();
  UpdateWindow(m_hWnd);
  if (!StartPipeline(m_hWnd)) {
    TraceFormat(kTraceCapacity, L"InstallStart: Failed to create FetchJsonThread.\n");
    if (m_installingPage.OnFailed(static_cast<WPARAM>(PipelineFailure::kBroken), 0)) FocusOnFailure();
  }
}

void CMainWnd::ShowProgress(int percent) {
  m_installingPage.OnProgress(percent);
  TraceFormat(kTraceCapacity, L"Progress value: %d\n", percent);
}

void CMainWnd::LaunchFullSetup(LPARAM lParam) {
  // Only the payload the worker handed over is taken; any other value is left alone. It
  // belongs to this routine from here on and is destroyed after the start, so the verified
  // copy stays shut against writers until then.
  std::unique_ptr<LaunchPayload> payload = ClaimPayload(lParam);
  if (!payload) return;
  FullSetupChoices choices;
  choices.directory = m_installFolder;
  // A box the layout lacks keeps the skin's default, ticked.
  if (m_chkDesktopShortcut) choices.desktopShortcut = m_chkDesktopShortcut->IsSelected();
  if (m_chkTaskbarShortcut) choices.taskbarShortcut = m_chkTaskbarShortcut->IsSelected();
  if (m_chkStartMenuShortcut) choices.startMenuShortcut = m_chkStartMenuShortcut->IsSelected();
  if (m_chkUserExperienceProgram) {
    choices.userExperienceProgram = m_chkUserExperienceProgram->IsSelected();
  }
  // A setup the system refuses to start shows as "无法启动安装程序".
  const bool started = LaunchVerifiedCopy(std::move(payload), BuildFullSetupParameters(choices));
  m_installingPage.OnSetupStart(started);
  if (!started) {
    FocusOnFailure();
    ShowFailureOnTaskbar();
  }
}

void CMainWnd::CloseFromInstallingPage() {
  switch (m_installingPage.OnClose()) {
    case InstallingPage::CloseAction::kAsk: {
      // Its exit ends the program; what has arrived stays in the cache for the next run, and
      // a full setup already started goes on by itself.
      const auto moment = m_installingPage.SetupRunning()
                              ? CInstallingCloseDialog::Moment::kSetupRunning
                              : CInstallingCloseDialog::Moment::kDownloading;
      RunPromptDialog(new CInstallingCloseDialog(moment), m_hWnd,
                      CInstallingCloseDialog::TitleFor(moment));
      break;
    }
    case InstallingPage::CloseAction::kCloseNow:
      Close();
      break;
    case InstallingPage::CloseAction::kNone:
      break;
  }
}

void CMainWnd::FocusOnFailure() {
  // Enter retries from here; a screen reader says what failed before it names the button. The
  // button was just shown: laid out first, so that it counts as shown for the focus.
  m_pm.EnsureLayout();
  m_pm.Announce(m_installingPage.FailureLine());
  m_pm.FocusForKeyboard(m_installingPage.RetryButton());
}

void CMainWnd::OpenOfficialSite() {
  OpenUnelevated(L"open", std::wstring(settings::kServerAddress) + L"/");
}

void CMainWnd::ShowFailureOnTaskbar() {
  m_taskbar.ShowError();
  kit::RequestAttention(m_hWnd);
}

void CMainWnd::ShowFinishedOnTaskbar() {
  m_taskbar.Clear();
  kit::RequestAttention(m_hWnd);
}

void CMainWnd::NotifyFullSetup(UINT message) {
  // The window is looked up by title alone, whatever its class. If none is found, nothing is sent
  // and the wizard still quits.
  if (const HWND fullSetup = FindWindowW(nullptr, kFullSetupWindowTitle)) {
    // Posting does not wait for the other process, so a busy full setup cannot hold up the
    // wizard's exit.
    PostMessageW(fullSetup, message, 0, 0);
  }
  // The entry ignores the quit code: the process still exits with 0.
  PostQuitMessage(1);
}

}  // namespace ph
