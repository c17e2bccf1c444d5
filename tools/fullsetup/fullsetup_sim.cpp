// Stands in for the product's full setup: the program that the stub downloads, verifies and
// starts. It reports progress and completion to the wizard window, then waits for the finished
// page's answer, and writes every step to an event log that tests read.
//
// Log: %PH_FULLSETUP_LOG%, else "<own path>.log" (appended, one JSON object per line).
// Behaviour: %PH_FULLSETUP_CONFIG%, else "<own path>.cfg" if present (see sim_config.h).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "event_record.h"
#include "kit/core/text.h"
#include "pipeline/messages.h"
#include "sim_config.h"

namespace {

// The stub's private messages and window names: the protocol between the two programs.
constexpr UINT kInstallProgress = WM_INSTALL_PROGRESS;
constexpr UINT kInstallFinished = WM_INSTALL_FINISHED;
constexpr UINT kSetupUseNow = WM_SETUP_USE_NOW;
constexpr UINT kSetupClose = WM_SETUP_CLOSE;

constexpr const wchar_t* kWizardClass = kWizardWindowClass;
constexpr const wchar_t* kWizardTitle = kWizardWindowTitle;
constexpr const wchar_t* kOwnTitle = kFullSetupWindowTitle;
constexpr wchar_t kOwnClass[] = L"Pixelharbour_FullSetup_Sim";

constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kFindRetryMs = 100;

// The first call returns the size with the terminating null, the second the length without it, so
// the resize drops the terminator. An unset variable and an empty one both give an empty string,
// and the caller then uses its default path.
std::wstring EnvVar(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(written);
  return value;
}

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // then 520) and the call is repeated.
    if (n < path.size()) { path.resize(n); return path; }
    path.resize(path.size() * 2);
  }
}

// unique_ptr does not call its deleter on null, so a failed _wfopen needs no special case here.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Appends to *out and returns false only when the file can't be opened; an empty file gives true
// and adds nothing.
bool ReadWholeFile(const std::wstring& path, std::string* out) {
  File file(_wfopen(path.c_str(), L"rb"));
  if (!file) return false;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) out->append(block, n);
  return true;
}

class EventLog {
 public:
  // Append mode keeps the records of earlier runs, and binary mode keeps the line feed from
  // becoming CR LF. If the file can't be opened, Write does nothing and the run goes on without a
  // log.
  explicit EventLog(const std::wstring& path) : m_file(_wfopen(path.c_str(), L"ab")) {}
  // Flushed at once: a test may read the log while the simulator still waits.
  void Write(const fullsetup::EventRecord& record) {
    if (!m_file) return;
    const std::string line = record.Line();
    std::fwrite(line.data(), 1, line.size(), m_file.get());
    std::fflush(m_file.get());
  }

 private:
  File m_file;
};

// The phases run in this order and never go back; Step makes each move, through StartWaiting for
// the last one.
enum class Phase { FindWizard, Report, Wait };

struct Simulator {
  fullsetup::SimConfig config;
  EventLog* log = nullptr;
  Phase phase = Phase::FindWizard;
  HWND wizard = nullptr;
  DWORD started = 0;
  size_t next_value = 0;
};

// WindowProc gets no pointer to the state, so it goes through this global. It points at a local of
// wWinMain, which outlives the message loop, and must be set before the first Step.
Simulator* g_sim = nullptr;

// There is one timer id for all phases, so setting it again replaces the pending delay instead of
// adding a second timer.
void Schedule(HWND window, UINT delay_ms) { SetTimer(window, kStepTimer, delay_ms, nullptr); }

void StartWaiting(HWND window) {
  g_sim->phase = Phase::Wait;
  Schedule(window, static_cast<UINT>(g_sim->config.wait_ms));
}

// Does one piece of work per timer tick. A Windows timer repeats until killed, so it is stopped
// first; each path then either schedules the next tick or destroys the window.
void Step(HWND window) {
  KillTimer(window, kStepTimer);
  Simulator& sim = *g_sim;
  switch (sim.phase) {
    case Phase::FindWizard:
      sim.wizard = FindWindowW(kWizardClass, kWizardTitle);
      if (sim.wizard) {
        sim.log->Write(fullsetup::EventRecord("wizard_found"));
        sim.phase = Phase::Report;
        Schedule(window, static_cast<UINT>(sim.config.interval_ms));
      } else if (GetTickCount() - sim.started >= static_cast<DWORD>(sim.config.find_timeout_ms)) {
        // Nobody to report to; the finished page's answer may still come.
        sim.log->Write(fullsetup::EventRecord("wizard_not_found"));
        StartWaiting(window);
      } else {
        Schedule(window, kFindRetryMs);
      }
      return;
    case Phase::Report:
      // One value goes out per tick. With two values in the list, the first two ticks post them
      // and the third goes on to the finish message.
      if (sim.next_value < sim.config.progress.size()) {
        const int value = sim.config.progress[sim.next_value++];
        // PostMessageW queues the message and returns without waiting for the wizard to handle it.
        // A failure, such as a wizard window that has closed, is only logged as posted false, and
        // the sequence carries on.
        const bool posted = PostMessageW(sim.wizard, kInstallProgress, static_cast<WPARAM>(value), 0);
        sim.log->Write(fullsetup::EventRecord("progress").Number("value", value).Flag("posted", posted != FALSE));
        Schedule(window, static_cast<UINT>(sim.config.interval_ms));
        return;
      }
      // With finish off, the wizard is never told of completion, yet the simulator still waits for
      // an answer.
      if (sim.config.finish) {
        const bool posted = PostMessageW(sim.wizard, kInstallFinished, 0, 0);
        sim.log->Write(fullsetup::EventRecord("finished").Flag("posted", posted != FALSE));
      }
      StartWaiting(window);
      return;
    case Phase::Wait:
      // This tick comes only if no answer arrived within wait_ms, since an answer destroys the
      // window and its timer with it.
      sim.log->Write(fullsetup::EventRecord("timeout"));
      DestroyWindow(window);
      return;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kStepTimer) Step(window);
      return 0;
    // An answer is accepted in any phase, even while progress is still being posted, and ends the
    // run at once.
    case kSetupUseNow:
    case kSetupClose:
      g_sim->log->Write(fullsetup::EventRecord("received")
                            .Number("message", message)
                            .Text("name", message == kSetupUseNow ? "WM_SETUP_USE_NOW" : "WM_SETUP_CLOSE"));
      DestroyWindow(window);
      return 0;
    // The answer and the timeout both end here; the quit message stops the loop in wWinMain, which
    // then logs the exit.
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring own_path = OwnPath();
  std::wstring log_path = EnvVar(L"PH_FULLSETUP_LOG");
  if (log_path.empty()) log_path = own_path + L".log";
  std::wstring config_path = EnvVar(L"PH_FULLSETUP_CONFIG");
  if (config_path.empty()) config_path = own_path + L".cfg";

  EventLog log(log_path);
  Simulator sim;
  sim.log = &log;
  g_sim = &sim;

  std::string config_text;
  const bool have_config = ReadWholeFile(config_path, &config_text);
  const fullsetup::ParsedConfig parsed = fullsetup::ParseSimConfig(config_text);
  sim.config = parsed.config;

  log.Write(fullsetup::EventRecord("start")
                .Number("pid", static_cast<long long>(GetCurrentProcessId()))
                .Text("cmdline", kit::WideToUtf8(GetCommandLineW()))
                .Text("config", have_config ? kit::WideToUtf8(config_path) : ""));
  for (const fullsetup::ConfigError& error : parsed.errors)
    log.Write(fullsetup::EventRecord("config_error").Number("line", error.line).Text("text", error.text));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kOwnClass;
  if (!RegisterClassExW(&wc)) {
    log.Write(fullsetup::EventRecord("exit").Number("code", 1).Text("reason", "RegisterClassEx failed"));
    return 1;
  }
  // Hidden, as a silent setup's window is: the stub finds it by its title alone.
  HWND window = CreateWindowExW(0, kOwnClass, kOwnTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
  if (!window) {
    log.Write(fullsetup::EventRecord("exit").Number("code", 1).Text("reason", "CreateWindowEx failed"));
    return 1;
  }
  log.Write(fullsetup::EventRecord("window"));

  sim.started = GetTickCount();
  Step(window);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  log.Write(fullsetup::EventRecord("exit").Number("code", 0));
  return 0;
}
