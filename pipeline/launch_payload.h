// What WM_DOWNLOAD_COMPLETE carries from the worker to the wizard: the path of the verified
// launch copy and the handle that keeps writers out of it until the full setup has started.
//
// Any program of the user can post 2027 with a made-up lParam. So the wizard never takes an
// lParam at its word: the payload the worker handed over is kept here, and only an lParam of
// exactly that value is turned back into it; any other value is never dereferenced or freed.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "pipeline/win_handles.h"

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

}  // namespace ph
