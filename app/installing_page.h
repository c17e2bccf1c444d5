// The installing page's own controls: the label that tells the stage, the progress or the
// failure; the retry button shown after a failure; the page's close icon. The wizard hands it
// the pipeline's stage, byte and failure messages and the clicks on these controls.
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
}  // namespace kit

namespace ph {

class InstallingPage {
 public:
  using CloseAction = InstallingStatus::CloseAction;

  void Bind(const kit::CPaintManagerUI& pm);

  // The pipeline is about to start (install button): the page says it connects.
  void Begin();
  // Each returns whether the message counted (the page is installing and the value is known).
  bool OnStage(WPARAM stage);
  void OnBytes(WPARAM receivedKiB, LPARAM totalKiB);
  bool OnFailed(WPARAM failure, LPARAM httpStatus);
  void OnSetupStart(bool started);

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
  // The failure's way forward: the line in the warning colour and the vendor's site link.
  void ShowWayForward(bool shown);
  std::uint64_t NowMs();

  InstallingStatus m_status;
  kit::CLabelUI* m_lblInstalling = nullptr;
  kit::CButtonUI* m_btnRetry = nullptr;
  kit::CButtonUI* m_btnCloseInstalling = nullptr;
  kit::CButtonUI* m_btnOfficialSite = nullptr;
  std::uint32_t m_statusColour = 0;  // the line's colour in the layout
  // GetTickCount, widened: its 32 bits wrap after 49 days.
  DWORD m_lastTick = 0;
  std::uint64_t m_elapsedMs = 0;
  bool m_ticking = false;
};

}  // namespace ph
