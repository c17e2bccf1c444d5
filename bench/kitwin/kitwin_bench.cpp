// Full repaints of the wizard ("installDlg.xml" of the real skin) at 100 % and 200 %: the
// median time per frame through the real WM_PAINT path, and the process's working set with
// the wizard open.   kitwin_bench <skin.zip> [frames]
#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/bench_figures.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/window_impl_base.h"

namespace {

using bench::Now;

// Makes the base's paint manager reachable from outside, so that wmain can change the DPI.
class BenchWindow : public kit::WindowImplBase {
 public:
  kit::CPaintManagerUI& PM() { return m_pm; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KitBenchWindow"; }
  std::wstring GetSkinFile() override { return L"installDlg.xml"; }
};

// Empties the thread's queue and returns without waiting for more; PeekMessageW gives FALSE once
// nothing is left.
void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Median milliseconds of one full repaint.
double MedianFrame(HWND window, int frames) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    // Invalidating the whole client area and then calling UpdateWindow has WM_PAINT sent straight
    // to the window procedure, so the paint is over when UpdateWindow returns and the clock can be
    // read.
    const double start = Now();
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
    times.push_back(Now() - start);
    // Messages that gathered meanwhile are handled between frames, outside the measured time.
    Pump();
  }
  std::sort(times.begin(), times.end());
  // With 60 frames this is index 30, the upper of the two middle values.
  return times[times.size() / 2];
}

double WorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kitwin_bench <skin.zip> [frames]\n");
    return 2;
  }
  // _wtoi gives 0 for text that is no number, so such an argument ends up as 3 frames; without one
  // it is 60.
  const int frames = argc > 2 ? std::max(3, _wtoi(argv[2])) : 60;
  if (FAILED(::CoInitialize(nullptr))) return 3;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (archive.empty() ||
      !kit::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()))) {
    std::fprintf(stderr, "kitwin_bench: cannot open the archive\n");
    return 4;
  }
  // Taken after the archive was read, so its bytes are already part of this figure.
  const double before = WorkingSetMiB();
  BenchWindow window;
  window.Create(nullptr, L"kitwin bench", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 600, 400);
  ::ShowWindow(window.GetHWND(), SW_SHOW);
  ::UpdateWindow(window.GetHWND());
  Pump();
  // The first paint above decoded the images; the figures are of the frames after it.
  const double median100 = MedianFrame(window.GetHWND(), frames);
  const double open100 = WorkingSetMiB();
  // 192 DPI is twice the 96 that stands for 100 %. A repaint this leaves pending is flushed by the
  // update and the pump below, before the measured frames start.
  window.PM().SetDPI(192);
  ::UpdateWindow(window.GetHWND());
  Pump();
  const double median200 = MedianFrame(window.GetHWND(), frames);
  const double open200 = WorkingSetMiB();
  std::printf("wizard full repaint, 600x400 (100 %%): median %.3f ms per frame over %d frames\n",
              median100, frames);
  std::printf("wizard full repaint, 1200x800 (200 %%): median %.3f ms per frame over %d frames\n",
              median200, frames);
  std::printf("working set: %.1f MiB before the window, %.1f MiB with the wizard open at 100 %%, %.1f MiB at 200 %%\n",
              before, open100, open200);
  ::DestroyWindow(window.GetHWND());
  ::CoUninitialize();
  return 0;
}
