// The wizard's first answer to WM_GETOBJECT for its client area, as a screen reader meets it:
// one fresh program per round, the message sent from this process once the window is up. The
// floor is a WM_NULL round trip to the same window just before; the second WM_GETOBJECT shows
// what the first one pays for building the tree, loading oleacc and setting up marshalling.
// Rounds alternate between no screen reader and one that says it runs (SPI_SETSCREENREADER,
// as screen readers do), for which the wizard prepares after its first paint.
//
//   getobject_bench <pixelharbour_installer.exe> [rounds]
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_figures.h"

namespace {

constexpr DWORD kGiveUpMs = 30000;
constexpr UINT kSendTimeoutMs = 10000;

struct Round {
  double floor = -1;
  double first = -1;
  double second = -1;
};

// Milliseconds of one message round trip; `result` gets the answer.
double Timed(HWND window, UINT message, LPARAM lParam, DWORD_PTR* result) {
  const double start = bench::Now();
  if (!SendMessageTimeoutW(window, message, 0, lParam, SMTO_NORMAL, kSendTimeoutMs, result)) return -1;
  return bench::Now() - start;
}

// The marshalled object of an answer is taken back, as a client would, so nothing stays behind.
void Release(DWORD_PTR answer) {
  IAccessible* object = nullptr;
  if (SUCCEEDED(ObjectFromLresult(static_cast<LRESULT>(answer), IID_IAccessible, 0,
                                  reinterpret_cast<void**>(&object))) &&
      object != nullptr) {
    object->Release();
  }
}

bool MeasureOnce(const std::wstring& exe, Round& round) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  HWND window = nullptr;
  const double start = bench::Now();
  while (bench::Now() - start < kGiveUpMs && window == nullptr) {
    const HWND found = FindWindowW(L"Pixelharbour_Install_Class", L"像素港湾-在线安装");
    if (found && IsWindowVisible(found)) window = found;
    Sleep(5);
  }
  if (window != nullptr) {
    // Start-up has settled (DPI, centring, first paint).
    Sleep(500);
    DWORD_PTR answer = 0;
    round.floor = Timed(window, WM_NULL, 0, &answer);
    round.first = Timed(window, WM_GETOBJECT, static_cast<LPARAM>(OBJID_CLIENT), &answer);
    if (round.first >= 0) Release(answer);
    round.second = Timed(window, WM_GETOBJECT, static_cast<LPARAM>(OBJID_CLIENT), &answer);
    if (round.second >= 0) Release(answer);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hProcess);
  return window != nullptr && round.floor >= 0 && round.first >= 0 && round.second >= 0;
}

void Summary(const char* label, const std::vector<double>& values) {
  const bench::Spread spread = bench::SpreadOf(values);
  std::printf("%-22s min %.2f ms, median %.2f ms, max %.2f ms\n", label, spread.min,
              spread.median, spread.max);
}

double MedianOf(const std::vector<double>& values) { return bench::SpreadOf(values).median; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: getobject_bench <pixelharbour_installer.exe> [rounds]\n");
    return 2;
  }
  CoInitialize(nullptr);
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
  BOOL readerBefore = FALSE;
  SystemParametersInfoW(SPI_GETSCREENREADER, 0, &readerBefore, 0);
  std::vector<double> floors, firsts[2], seconds[2];
  int status = 0;
  for (int i = 0; i < rounds && status == 0; ++i) {
    for (int reader = 0; reader < 2 && status == 0; ++reader) {
      SystemParametersInfoW(SPI_SETSCREENREADER, reader, nullptr, 0);
      Round round;
      if (!MeasureOnce(argv[1], round)) {
        std::fprintf(stderr, "round %d: the wizard did not answer\n", i + 1);
        status = 1;
        break;
      }
      std::printf("round %d, %s: WM_NULL %.2f ms, first WM_GETOBJECT %.2f ms, second %.2f ms\n",
                  i + 1, reader ? "screen reader" : "no reader", round.floor, round.first,
                  round.second);
      floors.push_back(round.floor);
      firsts[reader].push_back(round.first);
      seconds[reader].push_back(round.second);
    }
  }
  SystemParametersInfoW(SPI_SETSCREENREADER, readerBefore, nullptr, 0);
  if (status != 0) return status;
  Summary("WM_NULL (floor)", floors);
  Summary("first, no reader", firsts[0]);
  Summary("first, screen reader", firsts[1]);
  Summary("second, no reader", seconds[0]);
  Summary("second, screen reader", seconds[1]);
  std::printf("ratio first / floor (medians): no reader %.2f, screen reader %.2f\n",
              MedianOf(firsts[0]) / MedianOf(floors), MedianOf(firsts[1]) / MedianOf(floors));
  CoUninitialize();
  return 0;
}
