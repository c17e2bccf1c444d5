// The transfer: the second worker of the install pipeline downloads the full setup into the
// per-user cache folder (or reuses a complete earlier download) and beside it into the launch
// copy, posts progress 0..50, has the copy verified and hands it to the wizard.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "pipeline/trust_rules.h"

namespace ph {

// What the manifest worker hands to the download worker. Allocated on the heap by
// FetchJsonThread; DownloadThread owns it from its first instruction and frees it on every path.
struct DownloadRequest {
  HWND window = nullptr;  // the wizard window, to which the worker posts
  std::wstring url;       // never empty when the record is made
  // The manifest's "sha256", when it names one: the full setup must have that digest.
  std::optional<Sha256Digest> sha256;
};

// Thread routine; the parameter is a heap DownloadRequest, owned and freed by the routine. The
// last worker of the run: it ends the run, and the wizard hears how (run_state.h).
DWORD WINAPI DownloadThread(LPVOID request);

}  // namespace ph
