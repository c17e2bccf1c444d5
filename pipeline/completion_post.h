// Posting the wizard's messages from a worker.
#pragma once

#include <windows.h>

#include <memory>

#include "pipeline/launch_payload.h"

namespace ph {

// Progress may be dropped when the wizard's queue is full; the next block posts again.
void PostProgress(HWND window, int percent);

// Hands the verified launch copy to the wizard. A failed post is repeated while the window
// exists; when the window is gone the payload is taken back and freed here.
void PostDownloadComplete(HWND window, std::unique_ptr<LaunchPayload> payload);

}  // namespace ph
