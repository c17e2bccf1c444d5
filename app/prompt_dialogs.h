// The small skinned dialogs that the wizard shows modally: the agreement warning, the
// close-before-install hint and the installing page's close question. Each object owns itself once its window exists and is deleted when
// the window is gone.
#pragma once

#include <windows.h>

#include <string>

#include "kit/core/notify.h"
#include "kit/win32/window_impl_base.h"

namespace ph {

class CPromptDialog : public kit::WindowImplBase {
 public:
  CPromptDialog();
  // Dialogs follow any DPI without snapping: at 120 DPI the kit scales them by 125 per cent.
  void setDialogDPI(int dpi);

 protected:
  void OnFinalMessage(HWND hWnd) override;
  LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  LRESULT OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  int m_dialogDPI = 96;
};

// Shown when the install button is pressed before the agreement is ticked.
class CWarningDialog : public CPromptDialog {
 public:
  CWarningDialog();
  void Notify(kit::TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override;
  std::wstring GetSkinFile() override;
};

// Shown by the options page's close icon: leave the setup or carry on.
class CCancelInstallHintDialog : public CPromptDialog {
 public:
  CCancelInstallHintDialog();
  void Notify(kit::TNotifyUI& msg) override;

 protected:
  const wchar_t* GetWindowClassName() const override;
  std::wstring GetSkinFile() override;
};

// Shown by the installing page's close icon while something runs, in the words of the moment:
// during the download, that the install is not finished and what has arrived is kept; once the
// full setup runs, that closing the window does not stop it. Its primary button leaves, the
// other (Enter's and Escape's) keeps the window.
class CInstallingCloseDialog : public CCancelInstallHintDialog {
 public:
  enum class Moment { kDownloading, kSetupRunning };
  explicit CInstallingCloseDialog(Moment moment) : m_moment(moment) {}
  static const wchar_t* TitleFor(Moment moment);

 protected:
  const wchar_t* GetWindowClassName() const override;
  std::wstring GetSkinFile() override;

 private:
  Moment m_moment;
};

// Creates the dialog's window over `owner` with `title`, scales it for the primary display,
// centres it over the owner and runs it modally. Returns when it is gone (or the program quits).
void RunPromptDialog(CPromptDialog* dialog, HWND owner, const wchar_t* title);

}  // namespace ph
