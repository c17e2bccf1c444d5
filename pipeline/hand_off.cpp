#include "pipeline/hand_off.h"

#include <array>
#include <atomic>
#include <optional>

#include "common/system_functions.h"
#include "pipeline/cache_folder.h"
#include "pipeline/hand_off_rules.h"
#include "pipeline/launch_copy.h"
#include "pipeline/manifest_rules.h"
#include "pipeline/messages.h"
#include "pipeline/transfer_rules.h"
#include "pipeline/trust.h"

namespace ph {

namespace {
// The worker stores, the UI thread claims: one atomic exchange each, no lock.
std::atomic<LaunchPayload*> g_handedOver{nullptr};
constexpr DWORD kRetryPauseMs = 10;
// Set once this process has started a full setup.
std::atomic<bool> g_setupStarted{false};

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L'\\');
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

struct EndWatch {
  KernelHandle process;
  std::wstring folder;
};

DWORD WINAPI RemoveFolderWhenEnded(LPVOID parameter) {
  const std::unique_ptr<EndWatch> watch(static_cast<EndWatch*>(parameter));
  WaitForSingleObject(watch->process.get(), INFINITE);
  RemoveAdminOnlyFolder(watch->folder);
  return 0;
}

DWORD WINAPI RemoveCachedSetup(LPVOID) {
  const std::optional<VerifiedDownload> record = ReadVerifiedDownload();
  ForgetVerifiedDownload();
  ForgetPartialDownload();
  if (!record) return 0;
  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(sys::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   appData.data()))) {
    return 0;
  }
  appData.back() = L'\0';
  const CacheFolder cache = CacheFolder::Prepare(appData.data());
  if (cache.state() != CacheFolder::State::kReady) return 0;
  const std::wstring name = FileNameFromAddress(record->address);
  if (!IsPlainFileName(name)) return 0;
  const CheckedFile cached = cache.Open(name, DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (cached.placement == Placement::kInside) DeleteThrough(cached.file.get());
  return 0;
}

// A thread that is never waited for: its handle is closed once it is started. False when it
// could not be started (the context is freed then).
template <typename Context>
bool StartDetached(LPTHREAD_START_ROUTINE routine, std::unique_ptr<Context> context) {
  const KernelHandle thread(CreateThread(nullptr, 0, routine, context.get(), 0, nullptr));
  if (thread) context.release();
  return static_cast<bool>(thread);
}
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

void PostStage(HWND window, PipelineStage stage) {
  PostMessageW(window, WM_PIPELINE_STAGE, static_cast<WPARAM>(stage), 0);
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

bool LaunchVerifiedCopy(std::unique_ptr<LaunchPayload> payload, const std::wstring& parameters) {
  StartedSetup setup = StartFullSetup(payload->path, parameters);
  const std::wstring folder = FolderOf(payload->path);
  if (!setup.started) {
    DeleteThrough(payload->copy.get());
    payload.reset();  // the copy goes as its handle closes
    RemoveAdminOnlyFolder(folder);
    return false;
  }
  g_setupStarted = true;
  payload.reset();
  if (setup.process) {
    auto watch = std::make_unique<EndWatch>();
    watch->process = std::move(setup.process);
    watch->folder = folder;
    StartDetached(RemoveFolderWhenEnded, std::move(watch));
  }
  return true;
}

void RemoveCachedSetupAfterInstall() {
  if (!g_setupStarted.exchange(false)) return;
  const KernelHandle thread(CreateThread(nullptr, 0, RemoveCachedSetup, nullptr, 0, nullptr));
}

}  // namespace ph
