// Runs one piece of the install pipeline in a process of its own, with a message-only window
// standing in for the wizard, and writes what reached that window to a JSON-lines file. The
// trace goes out through OutputDebugStringW as usual; tests capture it with tracecap.
//
//   pipeline_probe fetch <out>                  FetchJsonThread and the DownloadThread it starts
//   pipeline_probe download <url> <out>         DownloadThread alone
//   pipeline_probe launch <path> <params file> <out>  StartFullSetup; the parameters in UTF-8
//                                               (Wine garbles non-ASCII arguments)
//   pipeline_probe --record-pauses <mode> ...   the pauses are recorded instead of waited,
//                                               in their place among the posts
//
// Lines: {"progress":N} {"complete":"<path>"} {"pause":ms} {"exit":N} {"launched":true}
#include <windows.h>

#include "common/utf8.h"
#include <tlhelp32.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/system_library.h"
#include "pipeline/download_request.h"
#include "pipeline/download_thread.h"
#include "pipeline/fetch_json_thread.h"
#include "pipeline/full_setup_launch.h"
#include "pipeline/messages.h"

namespace {

constexpr DWORD kPipelineTimeoutMs = 120000;
constexpr UINT kPauseRecorded = WM_APP + 1;

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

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

void Line(const std::string& json) {
  std::fputs(json.c_str(), g_out);
  std::fputc('\n', g_out);
  std::fflush(g_out);
}

LRESULT CALLBACK WizardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INSTALL_PROGRESS) {
    Line("{\"progress\":" + std::to_string(static_cast<int>(wParam)) + "}");
    return 0;
  }
  if (message == WM_DOWNLOAD_COMPLETE) {
    const std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(lParam));
    Line("{\"complete\":" + JsonString(path ? ph::WideToUtf8(*path) : std::string()) + "}");
    return 0;
  }
  if (message == kPauseRecorded) {
    Line("{\"pause\":" + std::to_string(static_cast<unsigned>(wParam)) + "}");
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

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

HWND CreateWizardStandIn() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WizardProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PipelineProbeWizard";
  RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Pumps the window's messages until the thread ends; its exit code.
DWORD RunThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
  const HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
  if (!thread) return 0xFFFFFFFF;
  const DWORD start = GetTickCount();
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT) != WAIT_OBJECT_0) {
    Pump();
    if (GetTickCount() - start > kPipelineTimeoutMs) break;
  }
  Pump();
  DWORD code = 0xFFFFFFFF;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  return code;
}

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
    Pump();
  }
  Pump();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool recordPauses = argc > 1 && std::wstring(argv[1]) == L"--record-pauses";
  if (recordPauses) {
    --argc;
    ++argv;
  }
  if (argc < 3) return 2;
  const std::wstring mode = argv[1];
  const wchar_t* outPath = argv[argc - 1];
  g_out = _wfopen(outPath, L"wb");
  if (!g_out) return 3;

  const HWND window = CreateWizardStandIn();
  if (!window) return 4;
  RecordingClock recorder(window);
  std::optional<ph::ScopedClock> recording;
  if (recordPauses) recording.emplace(recorder);
  if (mode == L"fetch") {
    const DWORD code = RunThread(ph::FetchJsonThread, window);
    WaitForDownloadThread();
    Line("{\"exit\":" + std::to_string(code) + "}");
  } else if (mode == L"download" && argc == 4) {
    auto* request = new ph::DownloadRequest;
    request->window = window;
    request->url = argv[2];
    const DWORD code = RunThread(ph::DownloadThread, request);
    Line("{\"exit\":" + std::to_string(code) + "}");
  } else if (mode == L"launch" && argc == 5) {
    ph::StartFullSetup(argv[2], ReadUtf8File(argv[3]));
    Line("{\"launched\":true}");
  } else {
    return 2;
  }
  DestroyWindow(window);
  std::fclose(g_out);
  return 0;
}
