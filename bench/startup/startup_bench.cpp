// Start-up time of the wizard against a bare Win32 window, measured in the same run: from
// CreateProcess until the window's known colour is on the screen (its first paint). Each run
// alternates the two programs for a number of rounds; before every start the pointer is moved
// to the screen's far corner, since a pointer resting on the install button would change its
// colour, and the system gets a moment to finish with the program before. Prints each round,
// min / median / max per run and program, the ratio of the medians per run and over all runs,
// and the file sizes. All of it once at each screen DPI (96 and 144 by default): the DPI is the
// user's setting (HKCU\Control Panel\Desktop, LogPixels) that every program reads as it starts;
// the one found is put back at the end.
//
//   startup_bench <pixelharbour_installer.exe> <bare_window.exe> [rounds [runs [dpi...]]]
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_figures.h"

namespace {

using bench::Now;
using bench::Spread;
using bench::SpreadOf;

struct Subject {
  const wchar_t* label;
  std::wstring exe;
  const wchar_t* windowClass;
  const wchar_t* title;
  POINT probe;  // window-relative point that shows kColour once painted
};

constexpr COLORREF kColour = RGB(0x1C, 0x91, 0xFF);  // the install button's fill; the bare fill
constexpr DWORD kGiveUpMs = 30000;
constexpr DWORD kSettleMs = 300;

bool Near(COLORREF a, COLORREF b) {
  auto close = [](int x, int y) { return x - y <= 12 && y - x <= 12; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
         close(GetBValue(a), GetBValue(b));
}

// Before each start: the pointer away from both windows, which open in the middle of the
// screen, and a pause in which the system finishes with the program before.
void Prepare() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  Sleep(kSettleMs);
}

// Milliseconds from process creation to the probe showing the colour; negative on failure.
double MeasureOnce(const Subject& subject) {
  std::wstring commandLine = L"\"" + subject.exe + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const double start = Now();
  if (!CreateProcessW(subject.exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  double painted = -1;
  const HDC screen = GetDC(nullptr);
  while (Now() - start < kGiveUpMs) {
    const HWND window = FindWindowW(subject.windowClass, subject.title);
    RECT rect;
    if (window && IsWindowVisible(window) && GetWindowRect(window, &rect) &&
        Near(GetPixel(screen, rect.left + subject.probe.x, rect.top + subject.probe.y), kColour)) {
      painted = Now() - start;
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    }
    Sleep(1);
  }
  ReleaseDC(nullptr, screen);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hProcess);
  return painted;
}

void PrintSpread(const char* what, const Spread& bare, const Spread& wizard) {
  std::printf("%s: bare %.1f / %.1f / %.1f ms, wizard %.1f / %.1f / %.1f ms (min / median / max),"
              " median ratio %.2f\n",
              what, bare.min, bare.median, bare.max, wizard.min, wizard.median, wizard.max,
              wizard.median / bare.median);
}

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

std::optional<DWORD> ReadLogPixels() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool WriteLogPixels(const std::optional<DWORD>& value) {
  if (!value) return RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels) == ERROR_SUCCESS;
  return RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &*value,
                         sizeof(*value)) == ERROR_SUCCESS;
}

// The wizard's scale at a DPI: the nearest of its steps (96, 144, 192; halfway takes the larger).
int WizardScale(int dpi) {
  int best = 96;
  for (int step : {144, 192}) {
    if (std::abs(dpi - step) <= std::abs(dpi - best)) best = step;
  }
  return best * 100 / 96;
}

// Runs of alternating rounds at one DPI; false when a window never showed its colour.
bool MeasureAtDpi(int dpi, int rounds, int runs, const std::wstring& wizardExe,
                  const std::wstring& bareExe) {
  // The wizard at 96 DPI: a point of its install button's fill (218..382 x 251..297), scaled.
  const int scale = WizardScale(dpi);
  const Subject wizard = {L"wizard", wizardExe, L"Pixelharbour_Install_Class", L"像素港湾-在线安装",
                          {226 * scale / 100, 256 * scale / 100}};
  const Subject bare = {L"bare", bareExe, L"PhBareWindow", L"bare", {300, 200}};
  std::printf("== %d DPI (wizard at %d %%)\n", dpi, scale);

  std::vector<double> allWizard;
  std::vector<double> allBare;
  std::vector<double> ratios;
  for (int run = 1; run <= runs; ++run) {
    std::vector<double> wizardTimes;
    std::vector<double> bareTimes;
    for (int round = 1; round <= rounds; ++round) {
      // Alternate which program goes first, so neither always follows the other.
      const bool bareFirst = round % 2 == 1;
      Prepare();
      const double first = MeasureOnce(bareFirst ? bare : wizard);
      Prepare();
      const double second = MeasureOnce(bareFirst ? wizard : bare);
      const double b = bareFirst ? first : second;
      const double w = bareFirst ? second : first;
      std::printf("run %d round %d: bare %.1f ms, wizard %.1f ms\n", run, round, b, w);
      if (b < 0 || w < 0) {
        std::fprintf(stderr, "a window never showed its colour\n");
        return false;
      }
      bareTimes.push_back(b);
      wizardTimes.push_back(w);
    }
    const Spread b = SpreadOf(bareTimes);
    const Spread w = SpreadOf(wizardTimes);
    char what[32];
    std::snprintf(what, sizeof(what), "run %d", run);
    PrintSpread(what, b, w);
    ratios.push_back(w.median / b.median);
    allBare.insert(allBare.end(), bareTimes.begin(), bareTimes.end());
    allWizard.insert(allWizard.end(), wizardTimes.begin(), wizardTimes.end());
  }
  PrintSpread("all runs", SpreadOf(allBare), SpreadOf(allWizard));
  const Spread r = SpreadOf(ratios);
  std::printf("%d DPI, median ratio per run: %.3f / %.3f / %.3f (min / median / max over %d runs"
              " of %d rounds)\n",
              dpi, r.min, r.median, r.max, runs, rounds);
  return true;
}

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench <pixelharbour_installer.exe> <bare_window.exe>"
                         " [rounds [runs [dpi...]]]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;
  const int runs = argc > 4 ? std::max(1, _wtoi(argv[4])) : 3;
  std::vector<int> dpis;
  for (int i = 5; i < argc; ++i) dpis.push_back(std::max(1, _wtoi(argv[i])));
  if (dpis.empty()) dpis = {96, 144};

  const std::optional<DWORD> found = ReadLogPixels();
  bool measured = true;
  for (int dpi : dpis) {
    if (!WriteLogPixels(static_cast<DWORD>(dpi))) {
      std::fprintf(stderr, "the DPI setting could not be written\n");
      measured = false;
      break;
    }
    if (!MeasureAtDpi(dpi, rounds, runs, argv[1], argv[2])) {
      measured = false;
      break;
    }
  }
  WriteLogPixels(found);
  std::printf("size: wizard %lld bytes, bare %lld bytes\n", FileSize(argv[1]), FileSize(argv[2]));
  return measured ? 0 : 1;
}
