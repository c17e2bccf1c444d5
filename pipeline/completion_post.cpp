/*
 * Carries a worker's progress and its finished download to the wizard window as posted messages.
 */
#include "pipeline/completion_post.h"

#include "pipeline/delivery_retry.h"
#include "pipeline/messages.h"

namespace ph {

namespace {
constexpr DWORD kRetryPauseMs = 10;
}

void PostProgress(HWND window, int percent) {
  PostMessageW(window, WM_INSTALL_PROGRESS, static_cast<WPARAM>(percent), 0);
}

void PostDownloadComplete(HWND window, std::unique_ptr<LaunchPayload> payload) {
  // From here the payload travels as a bare LPARAM. After a successful post it belongs to the
  // receiver and must not be touched here.
  const LPARAM handle = HandOverPayload(std::move(payload));
  const bool delivered = PostUntilDeliveredOrGone(
      [&] { return PostMessageW(window, WM_DOWNLOAD_COMPLETE, 0, handle) != FALSE; },
      [&] { return IsWindow(window) != FALSE; }, [] { Sleep(kRetryPauseMs); });
  if (!delivered) ClaimPayload(handle);  // nobody will: freed here
}

}  // namespace ph
