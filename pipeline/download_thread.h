// The second worker of the install pipeline: downloads the full setup into the per-user cache
// folder (or reuses a complete earlier download), posts progress 0..50, verifies the signature
// and posts WM_DOWNLOAD_COMPLETE with the file's path.
#pragma once

#include <windows.h>

namespace ph {

// Thread routine; the parameter is a heap DownloadRequest, owned and freed by the routine.
// Exit code 1 after an early failure or a failed write, else 0.
DWORD WINAPI DownloadThread(LPVOID request);

}  // namespace ph
