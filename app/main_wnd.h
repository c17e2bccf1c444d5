// The wizard window: options page, installing page, finished page. It binds the controls it
// acts on, reacts to their clicks, sizes itself for the DPI and the custom-install panel, and
// receives the install pipeline's messages. It owns itself once its native window exists.
#pragma once

#include <windows.h>

#include <string>

#include "app/installing_page.h"
#include "kit/core/notify.h"
#include "kit/win32/taskbar_button.h"
#include "kit/win32/window_impl_base.h"

namespace kit {
class CButtonUI;
class CCheckBoxUI;
class CEditUI;
class CTabLayoutUI;
}  // namespace kit

namespace ph {

class CMainWnd : public kit::WindowImplBase {
 public:
  CMainWnd();

  // Snaps the DPI to the skin's steps, taking a smaller step where the unfolded window would
  // not fit its monitor's work area, and hands a new step (always the first one) to the kit.
  void setDPI(int dpi);
  // Before the window is made: the kit's scale for the DPI step that fits the primary display,
  // so that the layout is built and the window sized at that step once.
  void ScaleForDisplay(int dpi);
  // Before the window is first shown: the step of its own monitor and the window centred at
  // that size. setDPI itself follows the first frame, after the prefill.
  void PlaceForDisplay(int dpi);

 protected:
  const wchar_t* GetWindowClassName() const override;
  void OnFinalMessage(HWND hWnd) override;
  ~CMainWnd() override = default;
  void InitWindow() override;
  std::wstring GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void Notify(kit::TNotifyUI& msg) override;

 private:
  void BindControls();
  void FinishStart();
  void SetWindowIcons();

  // Sizing (the DPI steps and the custom-install panel).
  LRESULT AdjustWindowSize(WPARAM wParam, bool& handled);
  void FoldOrUnfoldPanel(bool selectedBeforeClick);
  void FoldForInstalling();
  struct AppliedSize {
    int width;
    int height;
    unsigned scale;
  };
  // The one resize behind the three above: 600 by `logicalHeight` at the kit's current scale,
  // the top-left corner kept unless the window would leave its monitor's work area;
  // `bringToTop` also raises the window, as the unfold does.
  AppliedSize ResizeToLogicalHeight(int logicalHeight, bool bringToTop);
  unsigned KitScale() const;
  // After a drag: the close icon back inside the work area.
  void KeepCloseIconOnScreen();

  // Options page.
  void OpenAgreementPage();
  void RunInstallSequence();
  void BrowseForInstallFolder();
  void ShowWarningDialog();
  void ShowCancelInstallHint();

  // Install pipeline, UI side.
  void InstallStart();
  void ShowProgress(int percent);
  void LaunchFullSetup(LPARAM lParam);
  void NotifyFullSetup(UINT message);
  // The taskbar button and the user's attention follow the pipeline (the installing page
  // shows its stages, values and waits there).
  void ShowFailureOnTaskbar();
  void ShowFinishedOnTaskbar();
  void CloseFromInstallingPage();
  // A failure shows: the focus goes to 重试 and screen readers hear the failure.
  void FocusOnFailure();
  // The failure line's link: the vendor's site, where the full installer can be had.
  void OpenOfficialSite();

  kit::CTabLayoutUI* m_wizardTab = nullptr;
  kit::CCheckBoxUI* m_chkAgree = nullptr;
  kit::CButtonUI* m_btnAgreement = nullptr;
  kit::CButtonUI* m_btnPrivacyPolicy = nullptr;
  kit::CCheckBoxUI* m_btnCustomInstall = nullptr;
  kit::CButtonUI* m_btnAction = nullptr;
  kit::CButtonUI* m_btnClose = nullptr;
  kit::CEditUI* m_editInstallPath = nullptr;
  kit::CButtonUI* m_btnBrowse = nullptr;
  kit::CCheckBoxUI* m_chkDesktopShortcut = nullptr;
  kit::CCheckBoxUI* m_chkTaskbarShortcut = nullptr;
  kit::CCheckBoxUI* m_chkStartMenuShortcut = nullptr;
  kit::CCheckBoxUI* m_chkUserExperienceProgram = nullptr;
  kit::CButtonUI* m_btnClose_successpage = nullptr;
  kit::CButtonUI* m_btnUse = nullptr;

  kit::TaskbarButton m_taskbar;

  // The folder the install button resolved and created, handed on to the full setup.
  std::wstring m_installFolder;

  int m_currentDPI = 96;
  bool m_firstSetDPI = true;
  // The display's DPI as the start found it, for the setDPI after the first frame.
  int m_displayDPI = 96;
  // What the first frame does not show (the prefill, setDPI, the icons), done once after it.
  bool m_finishStartPosted = false;
  bool m_startFinished = false;
  // The installing page's label, bar, retry button and close icon, and what they show.
  InstallingPage m_installingPage;
};

}  // namespace ph
