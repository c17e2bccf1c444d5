// Runs one piece of the install pipeline in a process of its own, with the wizard's stand-in
// (message-only) as the window it reports to, and writes what reached that window to a
// JSON-lines file. The trace goes out through OutputDebugStringW as usual; tests capture it
// with tracecap.
//
//   pipeline_probe fetch <out>                  StartPipeline: FetchJsonThread and the
//                                               DownloadThread it starts, until the run ends
//   pipeline_probe download <url> <out>         DownloadThread alone
//   pipeline_probe install <url> <params file> [<swap>] <out>
//                                               DownloadThread, then StartFullSetup with the
//                                               handed-over copy as the wizard does; the
//                                               parameters in UTF-8 (Wine garbles non-ASCII
//                                               arguments). With <swap>, that file is first
//                                               copied over the cached download, as another
//                                               program of the user could do after the check.
//   pipeline_probe --record-pauses <mode> ...   the pauses are recorded instead of waited,
//                                               in their place among the posts
//   pipeline_probe --exit-at-progress N <mode> ...
//                                               the process ends (ExitProcess 0) as soon as a
//                                               progress of N or more arrives, as the program
//                                               does when the user closes it mid-download
//
// Lines: {"progress":N} {"complete":"<path>"} {"pause":ms} {"exit":N} (fetch: StartPipeline's
//        answer, 0 when it started the run) {"swapped":B}
//        {"copy_writable":B} {"launched":"<path>"} {"stage":N} {"stage":4,"attempt":N}
//        {"bytes":[KiB,total KiB]}
//        {"failed":[kind,status],"running":B} (running: IsPipelineRunning as the post arrives)
#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/system_library.h"
#include "kit/core/text.h"
#include "pipeline/hand_off.h"
#include "pipeline/manifest.h"
#include "pipeline/file_name_rules.h"
#include "pipeline/messages.h"
#include "pipeline/path_rules.h"
#include "pipeline/transfer.h"
#include "tools/fullsetup/event_record.h"
#include "tools/fullsetup/wizard_standin_window.h"

namespace {

constexpr DWORD kPipelineTimeoutMs = 120000;
constexpr UINT kPauseRecorded = WM_APP + 1;

std::wstring ReadUtf8File(const wchar_t* path) {
  std::string bytes;
  if (FILE* f = _wfopen(path, L"rb")) {
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
  }
  if (bytes.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, 0);
  std::wstring text(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

FILE* g_out = nullptr;
int g_exitAtProgress = -1;  // none

void Line(const std::string& json) {
  std::fputs(json.c_str(), g_out);
  std::fputc('\n', g_out);
  std::fflush(g_out);
}

struct Install {
  bool active = false;
  std::wstring url;
  std::wstring parameters;
  std::wstring swap;  // empty: none
};
Install g_install;

std::wstring CachedPath(const std::wstring& url) {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return ph::CacheFolderFor(appData) + ph::FileNameFromAddress(url);
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// What the wizard does with the payload, with the attacks of the tests in between.
void Launch(const ph::LaunchPayload& payload) {
  if (!g_install.swap.empty()) {
    // The worker may still hold the cached file for a moment after posting.
    bool swapped = false;
    for (int attempt = 0; attempt < 200 && !swapped; ++attempt) {
      swapped = CopyFileW(g_install.swap.c_str(), CachedPath(g_install.url).c_str(), FALSE);
      if (!swapped) Sleep(50);
    }
    Line("{\"swapped\":" + JsonBool(swapped) + "}");
  }
  const HANDLE writer = CreateFileW(payload.path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  Line("{\"copy_writable\":" + JsonBool(writer != INVALID_HANDLE_VALUE) + "}");
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  ph::StartFullSetup(payload.path, g_install.parameters);
  Line("{\"launched\":" + fullsetup::JsonQuote(kit::WideToUtf8(payload.path)) + "}");
}

// Writes every post that reaches the stand-in as a line.
class RecordingStandIn : public standin::Listener {
 public:
  void OnProgress(int percent) override {
    Line("{\"progress\":" + std::to_string(percent) + "}");
    if (g_exitAtProgress >= 0 && percent >= g_exitAtProgress) {
      Line("{\"exited\":" + std::to_string(percent) + "}");
      std::fclose(g_out);
      ExitProcess(0);
    }
  }
  void OnDownloadComplete(const ph::LaunchPayload& payload) override {
    Line("{\"complete\":" + fullsetup::JsonQuote(kit::WideToUtf8(payload.path)) + "}");
    if (g_install.active) Launch(payload);
  }
  bool OnOtherMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    const std::string w = std::to_string(static_cast<unsigned>(wParam));
    const std::string l = std::to_string(static_cast<unsigned>(lParam));
    switch (message) {
      case kPauseRecorded:
        Line("{\"pause\":" + w + "}");
        return true;
      case WM_PIPELINE_STAGE:
        Line("{\"stage\":" + w + (lParam != 0 ? ",\"attempt\":" + l : std::string()) + "}");
        return true;
      case WM_DOWNLOAD_BYTES:
        Line("{\"bytes\":[" + w + "," + l + "]}");
        return true;
      case WM_PIPELINE_FAILED:
        Line("{\"failed\":[" + w + "," + l + "],\"running\":" + JsonBool(ph::IsPipelineRunning()) +
             "}");
        return true;
      default:
        return false;
    }
  }
};

// Posts each pause to the stand-in from the pausing thread: it lands in the window's queue
// behind the posts made before it.
class RecordingClock final : public ph::Clock {
 public:
  explicit RecordingClock(HWND window) : m_window(window) {}
  void Pause(std::uint32_t milliseconds) override {
    PostMessageW(m_window, kPauseRecorded, milliseconds, 0);
  }

 private:
  HWND m_window;
};

// Whether a thread of this process runs the routine (its start address, as the system keeps it).
bool ThreadRunning(LPTHREAD_START_ROUTINE routine) {
  using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query = ph::LookUpFunction<QueryThread>(
      ph::MappedSystemLibrary(L"ntdll.dll"), "NtQueryInformationThread");
  constexpr int kThreadQuerySetWin32StartAddress = 9;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE || !query) return false;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  bool running = false;
  for (BOOL more = Thread32First(snapshot, &entry); more && !running;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    void* start = nullptr;
    if (query(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) == 0) {
      running = start == reinterpret_cast<void*>(routine);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return running;
}

// FetchJsonThread starts DownloadThread and closes its handle; the pipeline is over once no
// thread runs that routine any more.
void WaitForDownloadThread() {
  const DWORD start = GetTickCount();
  while (ThreadRunning(ph::DownloadThread) && GetTickCount() - start < kPipelineTimeoutMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    standin::PumpPending();
  }
  standin::PumpPending();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool recordPauses = false;
  for (;;) {
    if (argc > 1 && std::wstring(argv[1]) == L"--record-pauses") {
      recordPauses = true;
      --argc;
      ++argv;
    } else if (argc > 2 && std::wstring(argv[1]) == L"--exit-at-progress") {
      g_exitAtProgress = _wtoi(argv[2]);
      argc -= 2;
      argv += 2;
    } else {
      break;
    }
  }
  if (argc < 3) return 2;
  const std::wstring mode = argv[1];
  const wchar_t* outPath = argv[argc - 1];
  g_out = _wfopen(outPath, L"wb");
  if (!g_out) return 3;

  RecordingStandIn standIn;
  const HWND window = standin::CreateWizardStandIn(standIn, standin::Reach::kMessageOnly);
  if (!window) return 4;
  RecordingClock recorder(window);
  std::optional<ph::ScopedClock> recording;
  if (recordPauses) recording.emplace(recorder);
  if (mode == L"fetch") {
    // As the wizard starts a run, so that the run's flag is the real one.
    const bool started = ph::StartPipeline(window);
    const DWORD start = GetTickCount();
    while (ph::IsPipelineRunning() && GetTickCount() - start < kPipelineTimeoutMs) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      standin::PumpPending();
    }
    WaitForDownloadThread();
    Line("{\"exit\":" + std::string(started ? "0" : "1") + "}");
  } else if (mode == L"download" && argc == 4) {
    auto* request = new ph::DownloadRequest;
    request->window = window;
    request->url = argv[2];
    standin::RunPumping(ph::DownloadThread, request, kPipelineTimeoutMs);
  } else if (mode == L"install" && (argc == 5 || argc == 6)) {
    g_install.active = true;
    g_install.url = argv[2];
    g_install.parameters = ReadUtf8File(argv[3]);
    if (argc == 6) g_install.swap = argv[4];
    auto* request = new ph::DownloadRequest;
    request->window = window;
    request->url = argv[2];
    standin::RunPumping(ph::DownloadThread, request, kPipelineTimeoutMs);
  } else {
    return 2;
  }
  DestroyWindow(window);
  std::fclose(g_out);
  return 0;
}
