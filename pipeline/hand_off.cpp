#include "pipeline/hand_off.h"

#include <atomic>

#include "common/system_functions.h"
#include "pipeline/hand_off_rules.h"
#include "pipeline/messages.h"

namespace ph {

namespace {
// The worker stores, the UI thread claims: one atomic exchange each, no lock.
std::atomic<LaunchPayload*> g_handedOver{nullptr};
constexpr DWORD kRetryPauseMs = 10;
}  // namespace

LPARAM HandOverPayload(std::unique_ptr<LaunchPayload> payload) {
  LaunchPayload* const raw = payload.release();
  delete g_handedOver.exchange(raw);
  return reinterpret_cast<LPARAM>(raw);
}

std::unique_ptr<LaunchPayload> ClaimPayload(LPARAM lParam) {
  LaunchPayload* expected = reinterpret_cast<LaunchPayload*>(lParam);
  if (!expected || !g_handedOver.compare_exchange_strong(expected, nullptr)) return nullptr;
  return std::unique_ptr<LaunchPayload>(expected);
}

void PostProgress(HWND window, int percent) {
  PostMessageW(window, WM_INSTALL_PROGRESS, static_cast<WPARAM>(percent), 0);
}

void PostStage(HWND window, PipelineStage stage, int attempt) {
  PostMessageW(window, WM_PIPELINE_STAGE, static_cast<WPARAM>(stage), attempt);
}

void PostBytes(HWND window, std::uint64_t received, std::uint64_t total) {
  PostMessageW(window, WM_DOWNLOAD_BYTES, KiB(received), static_cast<LPARAM>(KiB(total)));
}

void PostFailure(HWND window, PipelineFailure kind, unsigned status) {
  PostUntilDeliveredOrGone(
      [&] {
        return PostMessageW(window, WM_PIPELINE_FAILED, static_cast<WPARAM>(kind),
                            static_cast<LPARAM>(status)) != FALSE;
      },
      [&] { return IsWindow(window) != FALSE; }, [] { Sleep(kRetryPauseMs); });
}

void PostDownloadComplete(HWND window, std::unique_ptr<LaunchPayload> payload) {
  const LPARAM handle = HandOverPayload(std::move(payload));
  const bool delivered = PostUntilDeliveredOrGone(
      [&] { return PostMessageW(window, WM_DOWNLOAD_COMPLETE, 0, handle) != FALSE; },
      [&] { return IsWindow(window) != FALSE; }, [] { Sleep(kRetryPauseMs); });
  if (!delivered) ClaimPayload(handle);  // nobody will: freed here
}

StartedSetup StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // The process handle tells when its folder can go; the wizard reports a failure itself.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = verifiedPath.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  StartedSetup setup;
  setup.started = sys::ShellExecuteExW(&info) != FALSE;
  setup.process.reset(info.hProcess);
  return setup;
}

}  // namespace ph
