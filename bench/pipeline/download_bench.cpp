// Throughput of the download worker against plain WinINet loops over the same address. The
// plain loop is the fair floor: it opens the address with the worker's flags (a fresh copy,
// nothing written to WinINet's cache), reads 4096-byte blocks into a file, posts once per block
// and checks the file with one plain WinVerifyTrust.
//
//   download_bench worker <url>                 DownloadThread, posting to an idle window
//   download_bench plain <url> <file> posts     4096-byte reads, file writes, one post per block
//   download_bench plain <url> <file> quiet     the same without posts
//   download_bench plain <url> <file> verify    posts, then one plain WinVerifyTrust of the file
//   download_bench plain <url> <file> verify64  the same reading 64 KiB at a time, still one
//                                               post per 4096 bytes received
//   download_bench plain <url> <file> wire      64 KiB reads and nothing else: no file, no
//                                               posts, no check (the wire alone)
//   download_bench verify <file>                that WinVerifyTrust alone
//
// Prints key=value lines: bytes, seconds, mib_per_s, posts_received, posts_failed,
// peak_working_set_kib, completed.
#include <windows.h>
#include <psapi.h>
#include <softpub.h>
#include <wininet.h>
#include <wintrust.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "pipeline/hand_off.h"
#include "pipeline/messages.h"
#include "pipeline/transfer.h"
#include "tools/fullsetup/wizard_standin_window.h"

namespace {

std::atomic<long long> g_posts_received{0};
std::atomic<bool> g_completed{false};
long long g_bytes = 0;
long long g_posts_failed = 0;

// Counts the posts, as an idle wizard would take them.
class CountingStandIn : public standin::Listener {
 public:
  void OnProgress(int) override { ++g_posts_received; }
  void OnDownloadComplete(const ph::LaunchPayload&) override { g_completed = true; }
};

// One WinVerifyTrust of the file, with nothing around it: no chain or signer checks.
bool PlainVerify(const std::wstring& path) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data) == 0;
}

struct PlainJob {
  HWND window;
  std::wstring url;
  std::wstring file;  // empty: nothing is written
  bool post;
  bool verify;
  DWORD readBytes;
};

constexpr DWORD kPostEvery = 4096;
constexpr DWORD kLargestRead = 65536;

DWORD WINAPI PlainLoop(LPVOID parameter) {
  const std::unique_ptr<PlainJob> job(static_cast<PlainJob*>(parameter));
  const HINTERNET root = InternetOpenW(L"bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // The worker's flags: INTERNET_FLAG_RELOAD alone would also write the whole body to INetCache.
  const HINTERNET url = InternetOpenUrlW(root, job->url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  const bool writes = !job->file.empty();
  const HANDLE file = writes ? CreateFileW(job->file.c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                             : nullptr;
  if (!root || !url || file == INVALID_HANDLE_VALUE) return 1;
  static char block[kLargestRead];
  DWORD read = 0;
  while (InternetReadFile(url, block, job->readBytes, &read) && read > 0) {
    DWORD written = 0;
    if (writes) WriteFile(file, block, read, &written, nullptr);
    g_bytes += read;
    for (DWORD posted = 0; job->post && posted < read; posted += kPostEvery) {
      if (!PostMessageW(job->window, WM_INSTALL_PROGRESS, 0, 0)) ++g_posts_failed;
    }
  }
  if (writes) CloseHandle(file);
  InternetCloseHandle(url);
  InternetCloseHandle(root);
  g_completed = !job->verify || PlainVerify(job->file);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring mode = argv[1];
  CountingStandIn standIn;
  const HWND window = standin::CreateWizardStandIn(standIn, standin::Reach::kMessageOnly);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  DWORD code = standin::kNotStarted;
  if (mode == L"verify") {
    const bool trusted = PlainVerify(argv[2]);
    QueryPerformanceCounter(&end);
    std::printf("seconds=%.3f\ntrusted=%d\n",
                static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
                trusted ? 1 : 0);
    return 0;
  }
  if (mode == L"worker") {
    auto* request = new ph::DownloadRequest;
    request->window = window;
    request->url = argv[2];
    code = standin::RunPumping(ph::DownloadThread, request, INFINITE);
  } else if (mode == L"plain" && argc == 5) {
    const std::wstring kind = argv[4];
    const bool wire = kind == L"wire";
    auto* job = new PlainJob{window, argv[2], wire ? L"" : argv[3], kind != L"quiet" && !wire,
                             kind == L"verify" || kind == L"verify64",
                             kind == L"verify64" || wire ? kLargestRead : kPostEvery};
    code = standin::RunPumping(PlainLoop, job, INFINITE);
  } else {
    return 2;
  }
  QueryPerformanceCounter(&end);
  if (code == standin::kNotStarted) return 3;

  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  if (mode == L"worker") g_bytes = -1;  // the driver reads the size from the file served
  std::printf("bytes=%lld\nseconds=%.3f\nposts_received=%lld\nposts_failed=%lld\n"
              "peak_working_set_kib=%lu\ncompleted=%d\n",
              g_bytes, seconds, g_posts_received.load(), g_posts_failed,
              static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024), g_completed ? 1 : 0);
  return 0;
}
