#include "app/installing_page.h"

#include <cstdio>

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/win32/paint_manager.h"
#include "pipeline/manifest.h"
#include "pipeline/messages.h"

namespace ph {

namespace {
// A failure's line: a warning red that reads at 5:1 on the page's white.
constexpr std::uint32_t kFailureColour = 0xFFD0342Cu;

void SetTextColour(kit::CLabelUI& label, std::uint32_t argb) {
  char value[16];
  std::snprintf(value, sizeof value, "#%08X", static_cast<unsigned>(argb));
  label.SetAttribute("textcolor", value);
}
}  // namespace

void InstallingPage::Bind(const kit::CPaintManagerUI& pm) {
  m_lblInstalling = dynamic_cast<kit::CLabelUI*>(pm.FindControl(L"lblInstalling"));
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

void InstallingPage::Show(const std::optional<std::wstring>& text) {
  if (text && m_lblInstalling) m_lblInstalling->SetText(*text);
}

void InstallingPage::ShowFailure(const std::optional<std::wstring>& text) {
  if (!text) return;
  // The bar and the percent keep their values: they show how far it got.
  Show(text);
  if (m_btnRetry) m_btnRetry->SetVisible(true);
  if (m_btnCloseInstalling) m_btnCloseInstalling->SetVisible(true);
  ShowWayForward(true);
}

void InstallingPage::ShowWayForward(bool shown) {
  if (m_lblInstalling) SetTextColour(*m_lblInstalling, shown ? kFailureColour : m_statusColour);
  if (m_btnOfficialSite) m_btnOfficialSite->SetVisible(shown);
}

void InstallingPage::Begin() {
  if (m_btnRetry) m_btnRetry->SetVisible(false);
  ShowWayForward(false);
  Show(m_status.Start());
}

bool InstallingPage::OnStage(WPARAM stage) {
  const std::optional<std::wstring> text = m_status.OnStage(static_cast<std::uint32_t>(stage));
  Show(text);
  return text.has_value();
}

void InstallingPage::OnBytes(WPARAM receivedKiB, LPARAM totalKiB) {
  Show(m_status.OnBytes(static_cast<std::uint32_t>(receivedKiB),
                        static_cast<std::uint32_t>(totalKiB), NowMs()));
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
  if (m_btnRetry) m_btnRetry->SetVisible(false);
  ShowWayForward(false);
  Show(text);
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
