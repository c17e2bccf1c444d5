// A WinINet client that shows what the download worker would see from a server.
//
// usage: wininet_probe get <url> [<out-file>]   InternetOpenUrl with INTERNET_FLAG_RELOAD, then
//                                               4096-byte reads until a read fails or gives 0
//        wininet_probe head <url>               InternetCrackUrl, InternetConnect and a HEAD
//                                               request (secure for https)
// The agent string is %PH_PROBE_AGENT% when set, else "wininet_probe".
// output, one key=value per line: step=ok|error (with error=<GetLastError>), status,
// content_length=<n>|none, and for get: bytes, reads, read_error (0 when the end came cleanly).
#include <windows.h>
#include <wininet.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// unique_ptr never calls this on a null handle, so a failed open needs no cleanup. Handles close
// in reverse order of declaration: request, then connection, then the root held by wmain.
struct InternetCloser {
  void operator()(void* handle) const { InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Must run straight after the failing call, before anything else can overwrite the thread's last
// error.
void Fail(const char* step) {
  std::printf("%s=error\nerror=%lu\n", step, GetLastError());
}

void PrintStatusAndLength(HINTERNET request) {
  DWORD status = 0, size = sizeof status;
  if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    std::printf("status=%lu\n", status);
  DWORD length = 0;
  // The first query may have changed size, which is both input and output, so it is set again.
  size = sizeof length;
  if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
    std::printf("content_length=%lu\n", length);
  else
    std::printf("content_length=none\n");
}

int Get(HINTERNET root, const wchar_t* url, const wchar_t* out_path) {
  // An HTTP error reply still gives a handle: a 404 prints open=ok and then status=404.
  Internet request(InternetOpenUrlW(root, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!request) {
    Fail("open");
    return 0;
  }
  std::printf("open=ok\n");
  PrintStatusAndLength(request.get());
  std::unique_ptr<FILE, FileCloser> out(out_path ? _wfopen(out_path, L"wb") : nullptr);
  char block[4096];
  unsigned long long total = 0;
  unsigned long reads = 0;
  DWORD read_error = 0;
  // A 10000-byte body arriving as 4096, 4096 and 1808 gives bytes=10000 and reads=3; the final
  // empty read is not counted.
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request.get(), block, sizeof block, &got)) {
      read_error = GetLastError();
      break;
    }
    if (got == 0) break;
    ++reads;
    total += got;
    if (out) std::fwrite(block, 1, got, out.get());
  }
  std::printf("bytes=%llu\nreads=%lu\nread_error=%lu\n", total, reads, read_error);
  return 0;
}

int Head(HINTERNET root, const wchar_t* url) {
  wchar_t host[256] = {};
  wchar_t path[1024] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  // The caller supplies the buffers, with lengths in characters, not bytes; a host or path that
  // does not fit makes the crack step fail.
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 1024;
  if (!InternetCrackUrlW(url, 0, 0, &parts)) {
    Fail("crack");
    return 0;
  }
  // For HTTP this only sets up a handle, so an unreachable server shows up at the head step.
  Internet connection(InternetConnectW(root, host, parts.nPort, nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    Fail("connect");
    return 0;
  }
  // The scheme decides, not the port: https on port 8443 is still secure.
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  Internet request(HttpOpenRequestW(connection.get(), L"HEAD", path, nullptr, nullptr, nullptr, flags, 0));
  // Either call failing is reported as head, and the short circuit keeps the error of the one that
  // failed.
  if (!request || !HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) {
    Fail("head");
    return 0;
  }
  std::printf("head=ok\n");
  PrintStatusAndLength(request.get());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  // Only bad usage gives a nonzero exit code; later failures return 0 and are told by the output
  // alone.
  if (!((mode == L"get" && (argc == 3 || argc == 4)) || (mode == L"head" && argc == 3))) {
    std::fprintf(stderr, "usage: wininet_probe get <url> [<out-file>] | head <url>\n");
    return 2;
  }
  // Binary mode keeps line ends as a bare \n.
  _setmode(_fileno(stdout), _O_BINARY);
  wchar_t agent[256] = L"wininet_probe";
  const DWORD n = GetEnvironmentVariableW(L"PH_PROBE_AGENT", agent, 256);
  // 0 means unset or empty; 256 or more is the size needed for a value that did not fit, leaving
  // the buffer unreliable. A 255-character agent still fits.
  if (n == 0 || n >= 256) lstrcpyW(agent, L"wininet_probe");
  Internet root(InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) {
    Fail("internet_open");
    return 0;
  }
  return mode == L"get" ? Get(root.get(), argv[2], argc == 4 ? argv[3] : nullptr)
                        : Head(root.get(), argv[2]);
}
