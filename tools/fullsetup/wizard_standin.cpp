// A window that the full-setup simulator takes for the wizard: same class and title. It logs
// every protocol message that reaches it and, once told that the setup finished, answers as a
// finished-page button would, then exits. Tests use it to check the simulator on its own.
//
// usage: wizard_standin <log-file> <use|close|none> [<timeout-ms>]
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "event_record.h"
#include "pipeline/messages.h"
#include "tools/fullsetup/wizard_standin_window.h"

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Writes what reached the window to the log, one event per line.
class LoggingStandIn : public standin::Listener {
 public:
  LoggingStandIn(FILE* log, UINT answer) : m_log(log), m_answer(answer) {}

  void Write(const fullsetup::EventRecord& record) {
    if (!m_log) return;
    const std::string line = record.Line();
    std::fwrite(line.data(), 1, line.size(), m_log.get());
    std::fflush(m_log.get());
  }

  void OnProgress(int percent) override {
    Write(fullsetup::EventRecord("progress").Number("value", percent));
  }

  void OnFinished(HWND window) override {
    Write(fullsetup::EventRecord("finished"));
    if (m_answer) {
      const HWND setup = FindWindowW(nullptr, kFullSetupWindowTitle);
      const bool posted = setup && PostMessageW(setup, m_answer, 0, 0);
      Write(fullsetup::EventRecord("answered").Number("message", m_answer)
                .Flag("found", setup != nullptr).Flag("posted", posted));
    }
    DestroyWindow(window);
  }

 private:
  std::unique_ptr<FILE, FileCloser> m_log;
  UINT m_answer;
};

LoggingStandIn* g_standIn = nullptr;

// A window's timer dies with the window, so this runs at most once.
void CALLBACK OnTimeout(HWND window, UINT, UINT_PTR, DWORD) {
  g_standIn->Write(fullsetup::EventRecord("timeout"));
  DestroyWindow(window);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wizard_standin <log-file> <use|close|none> [<timeout-ms>]\n");
    return 2;
  }
  const std::wstring answer = argv[2];
  const UINT message = answer == L"use" ? WM_SETUP_USE_NOW : answer == L"close" ? WM_SETUP_CLOSE : 0;
  const UINT timeoutMs = argc > 3 ? static_cast<UINT>(_wtoi(argv[3])) : 60000;
  LoggingStandIn standIn(_wfopen(argv[1], L"ab"), message);
  g_standIn = &standIn;

  const HWND window = standin::CreateWizardStandIn(standIn, standin::Reach::kFindable);
  if (!window) return 1;
  SetTimer(window, 1, timeoutMs, OnTimeout);
  standIn.Write(fullsetup::EventRecord("ready"));

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
