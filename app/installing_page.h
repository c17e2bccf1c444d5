// The installing page's own controls: the label that tells the stage, the progress, a wait or
// the failure; the bar and its percent; the retry button shown after a failure; the page's
// close icon; and the taskbar button, which follows the page. The wizard hands it the
// pipeline's stage, progress, byte and failure messages, its clock and the clicks on these
// controls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/installing_text.h"

namespace kit {
class CButtonUI;
class CControlUI;
class CLabelUI;
class CPaintManagerUI;
class CProgressUI;
class TaskbarButton;
}  // namespace kit

namespace ph {

class InstallingPage {
 public:
  using CloseAction = InstallingStatus::CloseAction;
  // The page's clock (WM_TIMER): the wait and the moving bar.
  static constexpr UINT_PTR kTimerId = 0x5048;

  void Bind(const kit::CPaintManagerUI& pm, HWND wizard, kit::TaskbarButton& taskbar);

  // The pipeline is about to start (install button): the page says it connects.
  void Begin();
  // Each returns whether the message counted (the page is installing and the value is known).
  bool OnStage(WPARAM stage, LPARAM attempt);
  void OnProgress(int percent);
  void OnBytes(WPARAM receivedKiB, LPARAM totalKiB);
  bool OnFailed(WPARAM failure, LPARAM httpStatus);
  void OnSetupStart(bool started);
  void OnTimer();

  bool IsRetryButton(const kit::CControlUI* sender) const;
  bool IsCloseIcon(const kit::CControlUI* sender) const;
  bool IsOfficialSiteLink(const kit::CControlUI* sender) const;
  // The full setup was started: closing the window no longer stops anything.
  bool SetupRunning() const { return m_status.phase() == InstallingStatus::Phase::kSetupStarted; }
  // What a failure shows: its line (for screen readers) and the button that retries.
  kit::CControlUI* FailureLine() const;
  kit::CControlUI* RetryButton() const;
  // Starts the pipeline again, resuming what is there, when a failure shows and none runs.
  void Retry(HWND wizard);
  CloseAction OnClose() const { return m_status.OnClose(); }

 private:
  void Show(const std::optional<std::wstring>& text);
  void ShowFailure(const std::optional<std::wstring>& text);
  // The bar, its percent and the taskbar for the download's state: a value, no total (moving),
  // a wait (paused).
  void ShowActivity();
  void StartClock();
  void StopClock();
  // The failure's way forward: the line in the warning colour and the vendor's site link.
  void ShowWayForward(bool shown);
  std::uint64_t NowMs();

  InstallingStatus m_status;
  HWND m_wizard = nullptr;
  kit::TaskbarButton* m_taskbar = nullptr;
  kit::CLabelUI* m_lblInstalling = nullptr;
  kit::CProgressUI* m_progressInstall = nullptr;
  kit::CLabelUI* m_progressLabel = nullptr;
  kit::CButtonUI* m_btnRetry = nullptr;
  kit::CButtonUI* m_btnCloseInstalling = nullptr;
  // The last percent posted, shown again when a wait ends.
  int m_percent = 0;
  kit::CButtonUI* m_btnOfficialSite = nullptr;
  std::uint32_t m_statusColour = 0;  // the line's colour in the layout
  // GetTickCount, widened: its 32 bits wrap after 49 days.
  DWORD m_lastTick = 0;
  std::uint64_t m_elapsedMs = 0;
  bool m_ticking = false;
  std::uint64_t m_lastTimerMs = 0;
  bool m_clock = false;
};

}  // namespace ph
