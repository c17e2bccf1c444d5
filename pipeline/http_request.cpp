#include "pipeline/http_request.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/system_functions.h"
#include "common/trace.h"
#include "pipeline/request_rules.h"
#include "pipeline/transfer_rules.h"

namespace ph {

namespace {

constexpr DWORD kHostChars = 256;
constexpr DWORD kUrlPathChars = 1024;
constexpr DWORD kMaxLocationChars = 8192;
// Every request: from the server itself, and nothing of it kept in WinINet's cache (the setup
// is stored once, by the transfer; the manifest is read once).
constexpr DWORD kFreshRequest = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

// The Location header as sent, relative or not; empty when there is none or it is over-long.
std::wstring LocationOf(HINTERNET request) {
  DWORD bytes = 0;
  if (sys::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &bytes, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0 ||
      bytes > kMaxLocationChars * sizeof(wchar_t)) {
    return std::wstring();
  }
  std::wstring location(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!sys::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &bytes, nullptr)) {
    return std::wstring();
  }
  location.resize(std::min<std::size_t>(bytes / sizeof(wchar_t), location.size()));
  return location;
}

const wchar_t* RedirectRefusal(RedirectVerdict verdict) {
  switch (verdict) {
    case RedirectVerdict::kTooMany:
      return L"OpenAddress: More than 10 redirects, giving up.\n";
    case RedirectVerdict::kLoop:
      return L"OpenAddress: Redirect loop, giving up.\n";
    case RedirectVerdict::kDowngrade:
      return L"OpenAddress: Redirect from https to http refused.\n";
    default:
      return L"OpenAddress: Redirect without a usable Location.\n";
  }
}

// The answer's status; 0 when it cannot be read (no status line came).
unsigned QueryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD length = sizeof status;
  if (!sys::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                           &length, nullptr)) {
    return 0;
  }
  return status;
}

// One request, no redirect followed.
AddressRequest OpenOnce(HINTERNET root, const std::wstring& url, const wchar_t* method,
                        const std::wstring& extraHeaders) {
  AddressRequest opened;
  std::array<wchar_t, kHostChars> host = {};
  std::array<wchar_t, kUrlPathChars> urlPath = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = kHostChars;
  parts.lpszUrlPath = urlPath.data();
  parts.dwUrlPathLength = kUrlPathChars;
  if (!sys::InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    opened.failure = AddressRequest::Failure::kCrackUrl;
    return opened;
  }
  opened.connection.reset(sys::InternetConnectW(root, host.data(), parts.nPort, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0));
  if (!opened.connection) {
    opened.failure = AddressRequest::Failure::kConnect;
    return opened;
  }
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  opened.request.reset(sys::HttpOpenRequestW(opened.connection.get(), method, urlPath.data(),
                                             nullptr, nullptr, nullptr,
                                             secure | kFreshRequest | INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
  const wchar_t* const headers = extraHeaders.empty() ? nullptr : extraHeaders.c_str();
  // A request that brought back no status line was not answered: the connection broke before
  // the server said anything (Windows fails the send then; Wine may report it sent).
  if (opened.request &&
      sys::HttpSendRequestW(opened.request.get(), headers,
                            static_cast<DWORD>(extraHeaders.size()), nullptr, 0)) {
    opened.status = QueryStatus(opened.request.get());
  }
  if (opened.status == 0) opened.failure = AddressRequest::Failure::kRequest;
  return opened;
}

}  // namespace

InternetHandle OpenInternet(const wchar_t* agent) {
  return InternetHandle(
      sys::InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
}

AddressRequest OpenAddress(HINTERNET root, const std::wstring& url, const wchar_t* method,
                           const std::wstring& extraHeaders) {
  std::vector<std::wstring> visited{url};
  for (;;) {
    AddressRequest opened = OpenOnce(root, visited.back(), method, extraHeaders);
    if (opened.failure != AddressRequest::Failure::kNone) return opened;
    if (!IsRedirectStatus(opened.status)) return opened;
    const RedirectStep step = NextRedirect(visited, LocationOf(opened.request.get()));
    if (step.verdict != RedirectVerdict::kFollow) {
      TraceText(RedirectRefusal(step.verdict));
      opened.failure = AddressRequest::Failure::kRedirect;
      return opened;
    }
    visited.push_back(step.next);
  }
}

std::wstring QueryText(HINTERNET request, DWORD query) {
  std::array<wchar_t, 512> text = {};
  DWORD bytes = sizeof(wchar_t) * (text.size() - 1);
  if (!sys::HttpQueryInfoW(request, query, text.data(), &bytes, nullptr)) return std::wstring();
  return std::wstring(text.data(), bytes / sizeof(wchar_t));
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

std::optional<std::uint64_t> QueryContentLength(HINTERNET request) {
  // An absent or empty header reads as no number.
  const std::optional<ContentRange> whole =
      ParseContentRange("bytes 0-0/" + Narrow(QueryText(request, HTTP_QUERY_CONTENT_LENGTH)));
  if (!whole) return std::nullopt;
  return whole->total;
}

std::optional<DWORD> QueryContentLengthNumber(HINTERNET request) {
  DWORD size = 0;
  DWORD length = sizeof size;
  if (!sys::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &size,
                           &length, nullptr)) {
    return std::nullopt;
  }
  return size;
}

}  // namespace ph
