// The first worker of the install pipeline: it fetches the manifest, takes the full setup's
// address from it (or the built-in fallback) and starts the download worker.
#pragma once

#include <windows.h>

#include <string>

namespace ph {

// Thread routine; the parameter is the wizard window's handle. Exit code 1 when it is null.
DWORD WINAPI FetchJsonThread(LPVOID window);

// Fetches and reads the manifest; the download address, or empty on any failure.
std::wstring FetchVersionJson();

}  // namespace ph
