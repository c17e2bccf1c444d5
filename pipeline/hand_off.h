// The hand-off: what WM_DOWNLOAD_COMPLETE carries from the worker to the wizard, the worker's
// posts, and starting the verified full setup with the user's choices.
//
// The payload is the path of the verified launch copy and the handle that keeps writers out of
// it until the full setup has started. Any program of the user can post 2027 with a made-up
// lParam. So the wizard never takes an lParam at its word: the payload the worker handed over is
// kept here, and only an lParam of exactly that value is turned back into it; any other value
// is never dereferenced or freed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/system_handles.h"
#include "pipeline/messages.h"

namespace ph {

struct LaunchPayload {
  std::wstring path;  // the launch copy, in its administrators-only folder
  FileHandle copy;    // read access, shared with readers only
};

// Keeps the payload as the one handed over and returns the lParam that names it. A payload
// handed over earlier and never claimed is freed.
LPARAM HandOverPayload(std::unique_ptr<LaunchPayload> payload);

// The payload handed over under this lParam, now the caller's; null for any other value.
// A payload can be claimed once.
std::unique_ptr<LaunchPayload> ClaimPayload(LPARAM lParam);

// Progress may be dropped when the wizard's queue is full; the next block posts again.
void PostProgress(HWND window, int percent);

// The stage the worker has reached; `attempt` only with kReconnecting.
void PostStage(HWND window, PipelineStage stage, int attempt = 0);

// The bytes received so far and the total announced (0: none), as KiB. May be dropped like
// progress; the worker posts again soon.
void PostBytes(HWND window, std::uint64_t received, std::uint64_t total);

// Why the run gave up (status: the HTTP status for kHttpStatus, else 0): the worker's last act,
// posted after the run has ended, repeated like the completion while the window exists.
void PostFailure(HWND window, PipelineFailure kind, unsigned status);

// Hands the verified launch copy to the wizard. A failed post is repeated while the window
// exists; when the window is gone the payload is taken back and freed here.
void PostDownloadComplete(HWND window, std::unique_ptr<LaunchPayload> payload);

// A full setup the system started, with its process when the system gave one.
struct StartedSetup {
  bool started = false;
  KernelHandle process;
};

// Starts the full setup at `verifiedPath` (the launch copy that the download worker verified
// and still holds shut against writers) with these parameters (BuildFullSetupParameters),
// without further checks.
StartedSetup StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters);

}  // namespace ph
