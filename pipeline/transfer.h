// The transfer: the second worker of the install pipeline downloads the full setup into the
// per-user cache folder (or reuses a complete earlier download) and beside it into the launch
// copy, posts progress 0..50, has the copy verified and hands it to the wizard.
#pragma once

#include <windows.h>

namespace ph {

// Thread routine; the parameter is a heap DownloadRequest, owned and freed by the routine.
// Exit code 1 after an early failure or a failed write, else 0.
DWORD WINAPI DownloadThread(LPVOID request);

}  // namespace ph
