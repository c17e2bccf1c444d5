// The manifest: the first worker of the install pipeline fetches the manifest, takes the full
// setup's address from it (or the built-in fallback) and starts the download worker.
#pragma once

#include <windows.h>

#include <string>

#include "pipeline/manifest_rules.h"

namespace ph {

// Starts a run of the pipeline for the wizard window: FetchJsonThread, never waited for. False
// when the thread cannot be started (the run is over then).
bool StartPipeline(HWND wizard);

// Whether the run that StartPipeline started still goes on: true from StartPipeline until the
// last worker of the run ends, whichever way it ends.
bool IsPipelineRunning();

// Called by the last worker of a run as it ends: DownloadThread, or FetchJsonThread when it
// starts none.
void EndPipelineRun();

// Thread routine; the parameter is the wizard window's handle. Exit code 1 when it is null.
DWORD WINAPI FetchJsonThread(LPVOID window);

// Fetches and reads the manifest; the download address, or empty on any failure. With an
// address, `digest` tells whether the manifest names the setup's SHA-256 (and which).
std::wstring FetchVersionJson(DigestReading& digest);

}  // namespace ph
