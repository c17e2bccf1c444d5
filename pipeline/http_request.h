// One request of the program for an address, as both workers send it (the manifest, the size
// query and the transfer): the root handle, the request with the redirects it follows, and the
// queries of its answer's headers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/system_handles.h"

namespace ph {

// The root internet handle: the system's proxy settings, no proxy name, no bypass list.
InternetHandle OpenInternet(const wchar_t* agent);

// A request for an address, sent: the connection and the request opened on it.
struct AddressRequest {
  enum class Failure { kNone, kCrackUrl, kConnect, kRequest, kRedirect };
  Failure failure = Failure::kNone;
  DWORD status = 0;  // the answer's status (kRedirect: the redirect that was not followed)
  InternetHandle connection;
  InternetHandle request;  // declared last: closed first
};

// The address split into host and path, a connection to the host on the address's own port,
// the request sent with `method` and `extraHeaders` (none when empty), always fetched from the
// server and never written to WinINet's cache; https gets TLS
// with the platform's normal certificate validation, nothing relaxed. Redirects are followed
// here, never by WinINet (whose rules differ between systems): at most kMaxRedirects, no loop,
// never from https to http; a redirect that is not followed ends the request with kRedirect
// and a trace line.
AddressRequest OpenAddress(HINTERNET root, const std::wstring& url, const wchar_t* method,
                           const std::wstring& extraHeaders);

// A header's text as sent (at most 511 characters); empty when it is absent or longer.
std::wstring QueryText(HINTERNET request, DWORD query);

// The Content-Length read as a 64-bit number; none when absent or not a number.
std::optional<std::uint64_t> QueryContentLength(HINTERNET request);

// The Content-Length as WinINet reads it into 32 bits (HTTP_QUERY_FLAG_NUMBER).
std::optional<DWORD> QueryContentLengthNumber(HINTERNET request);

// Header text as the bytes it was sent in: characters past ASCII become "?".
std::string Narrow(const std::wstring& text);

}  // namespace ph
