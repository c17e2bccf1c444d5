// The transfer: the second worker of the install pipeline downloads the full setup into the
// per-user cache folder (or reuses a complete earlier download) and beside it into the launch
// copy, posts progress 0..50, has the copy verified and hands it to the wizard.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/system_handles.h"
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

// A request for an address, sent: the connection and the request opened on it.
struct AddressRequest {
  enum class Failure { kNone, kCrackUrl, kConnect, kRequest, kRedirect };
  Failure failure = Failure::kNone;
  DWORD status = 0;  // kRedirect: the redirect's status, which was not followed
  InternetHandle connection;
  InternetHandle request;  // declared last: closed first
};

// Every request the program makes for an address goes through here (the manifest, the size
// query and the transfer alike): the address split into host and path, a connection to the
// host on the address's own port, the request sent with `method`, `extraHeaders` (none when
// empty) and `flags`; https gets TLS with the platform's normal certificate validation, nothing
// relaxed. Redirects are followed here, never by WinINet (whose rules differ between systems):
// at most kMaxRedirects, no loop, never from https to http; a redirect that is not followed
// ends the request with kRedirect and a trace line.
AddressRequest OpenAddress(HINTERNET root, const std::wstring& url, const wchar_t* method,
                           const std::wstring& extraHeaders, DWORD flags);

// Thread routine; the parameter is a heap DownloadRequest, owned and freed by the routine.
// Exit code 1 after an early failure or a failed write, else 0.
DWORD WINAPI DownloadThread(LPVOID request);

}  // namespace ph
