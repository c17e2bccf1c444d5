#include "app/installing_page.h"

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/win32/paint_manager.h"
#include "pipeline/manifest.h"
#include "pipeline/messages.h"

namespace ph {

void InstallingPage::Bind(const kit::CPaintManagerUI& pm) {
  m_lblInstalling = dynamic_cast<kit::CLabelUI*>(pm.FindControl(L"lblInstalling"));
  m_btnRetry = dynamic_cast<kit::CButtonUI*>(pm.FindControl(L"btnRetry"));
  m_btnCloseInstalling = dynamic_cast<kit::CButtonUI*>(pm.FindControl(L"btnCloseInstalling"));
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
}

void InstallingPage::Begin() {
  if (m_btnRetry) m_btnRetry->SetVisible(false);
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
  Show(text);
}

bool InstallingPage::IsRetryButton(const kit::CControlUI* sender) const {
  return m_btnRetry && sender == m_btnRetry;
}

bool InstallingPage::IsCloseIcon(const kit::CControlUI* sender) const {
  return m_btnCloseInstalling && sender == m_btnCloseInstalling;
}

void InstallingPage::Retry(HWND wizard) {
  if (!m_status.RetryAllowed(IsPipelineRunning())) return;
  Begin();
  // No pause this time: the page is already there, and what arrived before is resumed.
  if (!StartPipeline(wizard)) OnFailed(static_cast<WPARAM>(PipelineFailure::kBroken), 0);
}

}  // namespace ph
