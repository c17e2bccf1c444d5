// The manifest: the first worker of the install pipeline fetches the manifest, takes the full
// setup's address from it (or the built-in fallback) and starts the download worker.
#pragma once

#include <windows.h>

#include <string>

#include "pipeline/manifest_rules.h"
#include "pipeline/run_state.h"

namespace ph {

// Starts a run of the pipeline for the wizard window: FetchJsonThread, never waited for. False
// when the thread cannot be started (the run is over then). The run goes on (IsPipelineRunning)
// until its last worker ends: DownloadThread, or FetchJsonThread when it starts none.
bool StartPipeline(HWND wizard);

// Thread routine; the parameter is the wizard window's handle.
DWORD WINAPI FetchJsonThread(LPVOID window);

// Fetches and reads the manifest; the download address, or empty on any failure. With an
// address, `digest` tells whether the manifest names the setup's SHA-256 (and which). The
// wizard window hears of each retry (WM_PIPELINE_STAGE).
std::wstring FetchVersionJson(HWND window, DigestReading& digest);

}  // namespace ph
