// Repaints of the wizard ("installDlg.xml" of the real skin) at 100 % and 200 % against a
// window of the same size that only BitBlts a kept bitmap, in the same run, alternating round
// by round. Each frame goes through the real WM_PAINT path (InvalidateRect + UpdateWindow).
// Three kinds of wizard frame: nothing changed (the kit shows its kept frame), one control
// changed (the agreement box ticked or not), everything changed (the whole model invalidated, as
// after a scale change). Prints min / median / max of the rounds' medians, the ratios to the
// blit window and the working set.
//   kitwin_bench <skin.zip> [frames per round [rounds]]
#include <objbase.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "bench/bench_figures.h"
#include "kit/core/controls/option_ui.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/window_impl_base.h"

namespace {

using bench::Now;
using bench::Spread;
using bench::SpreadOf;

// Makes the base's paint manager reachable from outside, so that wmain can change the DPI.
class BenchWindow : public kit::WindowImplBase {
 public:
  kit::CPaintManagerUI& PM() { return m_pm; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KitBenchWindow"; }
  std::wstring GetSkinFile() override { return L"installDlg.xml"; }
};

// The floor: a window whose paint is one BitBlt of a bitmap of its client size.
class BlitWindow {
 public:
  BlitWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &BlitWindow::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KitBenchBlit";
    ::RegisterClassW(&wc);
    m_window = ::CreateWindowExW(0, wc.lpszClassName, L"blit bench", WS_POPUP, 0, 0, 600, 400,
                                 nullptr, nullptr, wc.hInstance, this);
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::ShowWindow(m_window, SW_SHOWNOACTIVATE);
  }
  ~BlitWindow() {
    ::DestroyWindow(m_window);
    if (m_dc) ::DeleteDC(m_dc);
    if (m_bitmap) ::DeleteObject(m_bitmap);
  }
  HWND Handle() const { return m_window; }
  void Resize(int width, int height) {
    ::SetWindowPos(m_window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_dc) ::DeleteDC(m_dc);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_dc = ::CreateCompatibleDC(nullptr);
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::SelectObject(m_dc, m_bitmap);
    std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(width) * height, 0xFFFFFFFFu);
    m_width = width;
    m_height = height;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BlitWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT && self != nullptr) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      ::BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, self->m_dc, ps.rcPaint.left, ps.rcPaint.top,
               SRCCOPY);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND m_window = nullptr;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  int m_width = 0;
  int m_height = 0;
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

// Median milliseconds of one frame: `change` (timed: it is part of what a change costs), then
// the whole client invalidated and painted at once.
double MedianFrame(HWND window, int frames, const std::function<void(int)>& change) {
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const double start = Now();
    change(i);
    ::InvalidateRect(window, nullptr, FALSE);
    ::UpdateWindow(window);
    times.push_back(Now() - start);
    Pump();
  }
  return SpreadOf(times).median;
}

double WorkingSetMiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
  return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

struct Kind {
  const char* label;
  std::function<void(int)> change;
  std::vector<double> rounds;
};

void Report(const char* scale, std::vector<Kind>& kinds, const std::vector<double>& blit) {
  const Spread floor = SpreadOf(blit);
  std::printf("%s blit-only window: min %.3f / median %.3f / max %.3f ms per frame\n", scale,
              floor.min, floor.median, floor.max);
  for (Kind& kind : kinds) {
    const Spread s = SpreadOf(kind.rounds);
    std::printf("%s wizard, %s: min %.3f / median %.3f / max %.3f ms, ratio to blit %.2f "
                "(median of medians)\n",
                scale, kind.label, s.min, s.median, s.max, s.median / floor.median);
  }
}

// Only the window being measured is shown: both sit at the same place, and a covered window
// would paint for nothing.
void Front(HWND shown, HWND hidden) {
  ::ShowWindow(hidden, SW_HIDE);
  ::SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ::UpdateWindow(shown);
  Pump();
}

void MeasureAt(const char* scale, BenchWindow& wizard, BlitWindow& blit, int frames, int rounds) {
  auto* box = dynamic_cast<kit::COptionUI*>(wizard.PM().FindControl(L"chkAgree"));
  std::vector<Kind> kinds;
  kinds.push_back({"nothing changed", [](int) {}, {}});
  kinds.push_back({"one control changed (agreement box ticked or not)",
                   [box](int i) {
                     if (box) box->Selected(i % 2 == 0);
                   },
                   {}});
  kinds.push_back({"everything changed (model invalidated)",
                   [&wizard](int) { wizard.PM().Invalidate(); }, {}});
  std::vector<double> floor;
  const HWND w = wizard.GetHWND();
  for (int round = 0; round < rounds; ++round) {
    // ABBA within the round, so that neither side is always first.
    const bool blitFirst = round % 2 == 1;
    auto measureBlit = [&] {
      Front(blit.Handle(), w);
      floor.push_back(MedianFrame(blit.Handle(), frames, [](int) {}));
    };
    if (blitFirst) measureBlit();
    Front(w, blit.Handle());
    for (Kind& kind : kinds) kind.rounds.push_back(MedianFrame(w, frames, kind.change));
    if (!blitFirst) measureBlit();
  }
  Report(scale, kinds, floor);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kitwin_bench <skin.zip> [frames per round [rounds]]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::max(3, _wtoi(argv[2])) : 30;
  const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;
  if (FAILED(::CoInitialize(nullptr))) return 3;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (archive.empty() ||
      !kit::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()))) {
    std::fprintf(stderr, "kitwin_bench: cannot open the archive\n");
    return 4;
  }
  const double before = WorkingSetMiB();
  BenchWindow window;
  window.Create(nullptr, L"kitwin bench", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 600, 400);
  ::ShowWindow(window.GetHWND(), SW_SHOW);
  ::UpdateWindow(window.GetHWND());
  BlitWindow blit;
  RECT client{};
  ::GetClientRect(window.GetHWND(), &client);
  blit.Resize(client.right, client.bottom);
  Pump();
  // The first paint above decoded the images; the figures are of the frames after it.
  MeasureAt("100 %", window, blit, frames, rounds);
  const double open100 = WorkingSetMiB();
  window.PM().SetDPI(192);
  ::UpdateWindow(window.GetHWND());
  Pump();
  ::GetClientRect(window.GetHWND(), &client);
  blit.Resize(client.right, client.bottom);
  Pump();
  MeasureAt("200 %", window, blit, frames, rounds);
  const double open200 = WorkingSetMiB();
  std::printf("client %ldx%ld at 200 %%, %d frames per round, %d rounds\n", client.right,
              client.bottom, frames, rounds);
  std::printf("working set: %.1f MiB before the window, %.1f MiB with the wizard open at 100 %%, %.1f MiB at 200 %%\n",
              before, open100, open200);
  ::DestroyWindow(window.GetHWND());
  ::CoUninitialize();
  return 0;
}
