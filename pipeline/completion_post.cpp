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

void PostDownloadComplete(HWND window, std::unique_ptr<std::wstring> path) {
  const LPARAM payload = reinterpret_cast<LPARAM>(path.get());
  const bool delivered = PostUntilDeliveredOrGone(
      [&] { return PostMessageW(window, WM_DOWNLOAD_COMPLETE, 0, payload) != FALSE; },
      [&] { return IsWindow(window) != FALSE; }, [] { Sleep(kRetryPauseMs); });
  if (delivered) path.release();  // the wizard owns it now
}

}  // namespace ph
