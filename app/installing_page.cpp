#include "app/installing_page.h"

#include "common/decimal_text.h"
#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/taskbar_button.h"
#include "pipeline/manifest.h"
#include "pipeline/messages.h"

namespace ph {

namespace {
// Often enough for the moving bar to look smooth; the wait needs far less.
constexpr UINT kClockIntervalMs = 50;
// A failure's line: a warning red that reads at 5:1 on the page's white.
constexpr std::uint32_t kFailureColour = 0xFFD0342Cu;
}  // namespace

void InstallingPage::Bind(const kit::CPaintManagerUI& pm, HWND wizard,
                          kit::TaskbarButton& taskbar) {
  m_wizard = wizard;
  m_taskbar = &taskbar;
  m_lblInstalling = dynamic_cast<kit::CLabelUI*>(pm.FindControl(L"lblInstalling"));
  m_progressInstall = dynamic_cast<kit::CProgressUI*>(pm.FindControl(L"progressInstall"));
  m_progressLabel = dynamic_cast<kit::CLabelUI*>(pm.FindControl(L"progressLabel"));
  m_btnRetry = dynamic_cast<kit::CButtonUI*>(pm.FindControl(L"btnRetry"));
  m_btnCloseInstalling = dynamic_cast<kit::CButtonUI*>(pm.FindControl(L"btnCloseInstalling"));
  m_btnOfficialSite = dynamic_cast<kit::CButtonUI*>(pm.FindControl(L"btnOfficialSite"));
  if (m_lblInstalling) m_statusColour = m_lblInstalling->GetTextColor();
}

std::uint64_t InstallingPage::NowMs() {
  const DWORD tick = GetTickCount();
  if (m_ticking) m_elapsedMs += static_cast<DWORD>(tick - m_lastTick);
  m_ticking = true;
  m_lastTick = tick;
  return m_elapsedMs;
}

void InstallingPage::StartClock() {
  if (m_wizard) m_clock = SetTimer(m_wizard, kTimerId, kClockIntervalMs, nullptr) != 0;
  m_lastTimerMs = NowMs();
}

void InstallingPage::StopClock() {
  if (m_clock && m_wizard) KillTimer(m_wizard, kTimerId);
  m_clock = false;
}

void InstallingPage::Show(const std::optional<std::wstring>& text) {
  if (text && m_lblInstalling) m_lblInstalling->SetText(*text);
}

void InstallingPage::ShowActivity() {
  // Without a total the download has no value to show: the bar moves and the percent goes.
  const bool indeterminate =
      m_status.totalUnknown() && m_status.phase() == InstallingStatus::Phase::kRunning;
  if (m_progressInstall) m_progressInstall->SetIndeterminate(indeterminate);
  if (m_progressLabel) m_progressLabel->SetVisible(!indeterminate);
  if (!m_taskbar) return;
  if (m_status.waiting()) {
    m_taskbar->ShowPaused();
  } else if (indeterminate) {
    m_taskbar->ShowBusy();
  } else {
    m_taskbar->ShowProgress(m_percent);
  }
}

void InstallingPage::ShowFailure(const std::optional<std::wstring>& text) {
  if (!text) return;
  StopClock();
  // The bar keeps its value, to show how far it got, in the error look; the retry button says
  // what it will do.
  Show(text);
  if (m_progressInstall) {
    m_progressInstall->SetIndeterminate(false);
    m_progressInstall->SetError(true);
  }
  if (m_btnRetry) {
    m_btnRetry->SetText(RetryText(m_status.failure()));
    m_btnRetry->SetVisible(true);
  }
  if (m_btnCloseInstalling) m_btnCloseInstalling->SetVisible(true);
  ShowWayForward(true);
}

void InstallingPage::ShowWayForward(bool shown) {
  if (m_lblInstalling) m_lblInstalling->SetTextColor(shown ? kFailureColour : m_statusColour);
  if (m_btnOfficialSite) m_btnOfficialSite->SetVisible(shown);
}

void InstallingPage::Begin() {
  if (m_btnRetry) m_btnRetry->SetVisible(false);
  if (m_progressInstall) {
    m_progressInstall->SetError(false);
    m_progressInstall->SetIndeterminate(false);
  }
  if (m_progressLabel) m_progressLabel->SetVisible(true);
  ShowWayForward(false);
  Show(m_status.Start());
  StartClock();
}

bool InstallingPage::OnStage(WPARAM stage, LPARAM attempt) {
  const std::optional<std::wstring> text =
      m_status.OnStage(static_cast<std::uint32_t>(stage), static_cast<std::uint32_t>(attempt),
                       NowMs());
  Show(text);
  // Connecting and checking have no value to show; the download's values follow its stage.
  if (stage == static_cast<WPARAM>(PipelineStage::kConnecting) ||
      stage == static_cast<WPARAM>(PipelineStage::kVerifying)) {
    if (m_taskbar) m_taskbar->ShowBusy();
  } else if (stage == static_cast<WPARAM>(PipelineStage::kReconnecting) && text) {
    ShowActivity();
  }
  return text.has_value();
}

void InstallingPage::OnProgress(int percent) {
  // As posted, whatever the phase.
  if (m_progressInstall) m_progressInstall->SetValue(percent);
  if (m_progressLabel) m_progressLabel->SetText(DecimalText(percent) + L"%");
  // A value the bar ignores the taskbar ignores too.
  if (percent < 0 || percent > 100) return;
  m_percent = percent;
  ShowActivity();
}

void InstallingPage::OnBytes(WPARAM receivedKiB, LPARAM totalKiB) {
  const bool waited = m_status.waiting();
  const bool unknownBefore = m_status.totalUnknown();
  Show(m_status.OnBytes(static_cast<std::uint32_t>(receivedKiB),
                        static_cast<std::uint32_t>(totalKiB), NowMs()));
  // A wait that ends or a total found missing changes the bar and the taskbar at once.
  if (waited != m_status.waiting() || unknownBefore != m_status.totalUnknown()) ShowActivity();
}

bool InstallingPage::OnFailed(WPARAM failure, LPARAM httpStatus) {
  const std::optional<std::wstring> text = m_status.OnFailed(
      static_cast<std::uint32_t>(failure), static_cast<std::uint32_t>(httpStatus),
      IsPipelineRunning());
  ShowFailure(text);
  return text.has_value();
}

void InstallingPage::OnSetupStart(bool started) {
  const std::wstring text = m_status.OnSetupStart(started);
  if (!started) {
    ShowFailure(text);
    return;
  }
  StopClock();
  if (m_btnRetry) m_btnRetry->SetVisible(false);
  // The full setup posts its values from here on.
  if (m_progressInstall) m_progressInstall->SetIndeterminate(false);
  if (m_progressLabel) m_progressLabel->SetVisible(true);
  ShowWayForward(false);
  Show(text);
}

void InstallingPage::OnTimer() {
  const std::uint64_t now = NowMs();
  if (m_progressInstall) {
    m_progressInstall->AdvanceMarquee(static_cast<int>(now - m_lastTimerMs));
  }
  m_lastTimerMs = now;
  const std::optional<std::wstring> text = m_status.OnTick(now);
  Show(text);
  if (text) ShowActivity();
}

bool InstallingPage::IsRetryButton(const kit::CControlUI* sender) const {
  return m_btnRetry && sender == m_btnRetry;
}

bool InstallingPage::IsCloseIcon(const kit::CControlUI* sender) const {
  return m_btnCloseInstalling && sender == m_btnCloseInstalling;
}

bool InstallingPage::IsOfficialSiteLink(const kit::CControlUI* sender) const {
  return m_btnOfficialSite && sender == m_btnOfficialSite;
}

kit::CControlUI* InstallingPage::FailureLine() const { return m_lblInstalling; }

kit::CControlUI* InstallingPage::RetryButton() const { return m_btnRetry; }

void InstallingPage::Retry(HWND wizard) {
  if (!m_status.RetryAllowed(IsPipelineRunning())) return;
  Begin();
  // No pause this time: the page is already there, and what arrived before is resumed.
  if (!StartPipeline(wizard)) OnFailed(static_cast<WPARAM>(PipelineFailure::kBroken), 0);
}

}  // namespace ph
