// What the manifest worker hands to the download worker. Allocated on the heap by
// FetchJsonThread; DownloadThread owns it from its first instruction and frees it on every path.
#pragma once

#include <windows.h>

#include <string>

namespace ph {

struct DownloadRequest {
  HWND window = nullptr;  // the wizard window, to which the worker posts
  std::wstring url;       // never empty when the record is made
};

}  // namespace ph
