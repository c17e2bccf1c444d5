// first_frame_probe: watches the screen while the wizard starts, to tell whether it ever shows
// an empty or half-drawn window. A full-screen backdrop of one colour lies behind; the screen
// is read again and again from the wizard's start until it has settled, and every picture that
// differs from the one before is kept. At the end each kept picture is compared, at the
// wizard's two places (shown at the screen's top-left corner, then centred), with the settled
// page: there the window must be either not there yet (all backdrop, and no shadow around it)
// or all of it.
//
//   first_frame_probe <pixelharbour_installer.exe>
// Prints one line per kept picture and a summary; exits 0 when no picture shows the window empty
// or in part, 1 when one does, 2 on a failure of its own.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kBackdrop = RGB(0xFF, 0x00, 0xFF);  // in no picture of the skin
constexpr wchar_t kWizardClass[] = L"Pixelharbour_Install_Class";
constexpr int kShadow = 14;       // the skin's shadow size, around the window
constexpr DWORD kSettleMs = 1500;  // unchanged this long after it appeared: settled
constexpr DWORD kGiveUpMs = 30000;
constexpr size_t kMaxPictures = 64;

LRESULT CALLBACK BackdropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    const HBRUSH brush = ::CreateSolidBrush(kBackdrop);
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
    ::DeleteObject(brush);
    return 1;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

struct Picture {
  DWORD at;  // ms after the start
  std::vector<uint32_t> pixels;
};

// The screen's part [0, width) x [0, height) as 0x00RRGGBB, rows top first.
class ScreenReader {
 public:
  ScreenReader(int width, int height) : m_width(width), m_height(height) {
    m_screen = ::GetDC(nullptr);
    m_dc = ::CreateCompatibleDC(m_screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_old = ::SelectObject(m_dc, m_bitmap);
  }
  ~ScreenReader() {
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
    ::ReleaseDC(nullptr, m_screen);
  }
  bool Read(std::vector<uint32_t>& out) {
    if (m_bits == nullptr || !::BitBlt(m_dc, 0, 0, m_width, m_height, m_screen, 0, 0, SRCCOPY)) {
      return false;
    }
    ::GdiFlush();
    const auto* p = static_cast<const uint32_t*>(m_bits);
    out.assign(p, p + static_cast<size_t>(m_width) * m_height);
    for (uint32_t& v : out) v &= 0xFFFFFF;
    return true;
  }

 private:
  int m_width, m_height;
  HDC m_screen = nullptr, m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

bool Inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

struct Count {
  size_t backdrop = 0, page = 0, other = 0;
};

// The pixels of `place` (less what `other` with its shadow covers) against the settled page,
// which lies at `settled`.
Count Classify(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& final,
               int stride, const RECT& place, const RECT& settled, const RECT& other) {
  const RECT away{other.left - kShadow, other.top - kShadow, other.right + kShadow,
                  other.bottom + kShadow};
  const uint32_t backdrop = (GetRValue(kBackdrop) << 16) | (GetGValue(kBackdrop) << 8) |
                            GetBValue(kBackdrop);
  Count count;
  for (int y = place.top; y < place.bottom; ++y) {
    for (int x = place.left; x < place.right; ++x) {
      if (Inside(away, x, y)) continue;
      const uint32_t seen = picture[static_cast<size_t>(y) * stride + x];
      const int sx = x - place.left + settled.left, sy = y - place.top + settled.top;
      if (seen == final[static_cast<size_t>(sy) * stride + sx]) {
        ++count.page;
      } else if (seen == backdrop) {
        ++count.backdrop;
      } else {
        ++count.other;
      }
    }
  }
  return count;
}

// Pixels of the shadow's band around `place` (less what `other` with its shadow covers) that
// are not the backdrop: the shadow is drawn there.
size_t ShadowPixels(const std::vector<uint32_t>& picture, int stride, int height,
                    const RECT& place, const RECT& other) {
  const RECT away{other.left - kShadow, other.top - kShadow, other.right + kShadow,
                  other.bottom + kShadow};
  const uint32_t backdrop = (GetRValue(kBackdrop) << 16) | (GetGValue(kBackdrop) << 8) |
                            GetBValue(kBackdrop);
  size_t drawn = 0;
  for (int y = place.top - kShadow; y < place.bottom + kShadow; ++y) {
    for (int x = place.left - kShadow; x < place.right + kShadow; ++x) {
      if (x < 0 || y < 0 || x >= stride || y >= height || Inside(place, x, y) ||
          Inside(away, x, y)) {
        continue;
      }
      if (picture[static_cast<size_t>(y) * stride + x] != backdrop) ++drawn;
    }
  }
  return drawn;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: first_frame_probe <pixelharbour_installer.exe>\n");
    return 2;
  }
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BackdropProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PhFirstFrameBackdrop";
  ::RegisterClassExW(&wc);
  const HWND backdrop = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0,
                                          screenWidth, screenHeight, nullptr, nullptr,
                                          wc.hInstance, nullptr);
  if (backdrop == nullptr) return 2;
  ::ShowWindow(backdrop, SW_SHOWNOACTIVATE);
  ::UpdateWindow(backdrop);
  ::SetCursorPos(screenWidth - 1, screenHeight - 1);
  const DWORD pause = ::GetTickCount();
  while (::GetTickCount() - pause < 300) {
    Pump();
    ::Sleep(10);
  }

  // The wizard opens at 600 x 400 (96 DPI) at the top-left corner, then centred in the work area.
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT corner{0, 0, 600, 400};
  const int cx = work.left + (work.right - work.left - 600) / 2;
  const int cy = work.top + (work.bottom - work.top - 400) / 2;
  const RECT centre{cx, cy, cx + 600, cy + 400};
  const int width = centre.right, height = centre.bottom;
  ScreenReader reader(width, height);

  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const DWORD start = ::GetTickCount();
  if (!::CreateProcessW(argv[1], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return 2;
  }
  ::CloseHandle(process.hThread);

  std::vector<Picture> pictures;
  std::vector<uint32_t> current;
  DWORD lastChange = 0;
  bool appeared = false;
  bool settled = false;
  while (::GetTickCount() - start < kGiveUpMs) {
    Pump();
    if (!reader.Read(current)) return 2;
    const DWORD now = ::GetTickCount() - start;
    if (pictures.empty() || current != pictures.back().pixels) {
      if (pictures.size() == kMaxPictures) pictures.erase(pictures.begin() + 1);
      pictures.push_back(Picture{now, current});
      lastChange = now;
    }
    if (!appeared) appeared = ::FindWindowW(kWizardClass, nullptr) != nullptr;
    if (appeared && now - lastChange > kSettleMs) {
      settled = true;
      break;
    }
  }
  const HWND wizard = ::FindWindowW(kWizardClass, nullptr);
  RECT placed{};
  if (wizard != nullptr) ::GetWindowRect(wizard, &placed);
  if (wizard != nullptr) ::PostMessageW(wizard, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hProcess);
  ::DestroyWindow(backdrop);
  if (!settled || !::EqualRect(&placed, &centre)) {
    std::printf("the wizard never settled at its centred place\n");
    return 2;
  }

  const std::vector<uint32_t>& final = pictures.back().pixels;
  int partial = 0, complete = 0;
  for (const Picture& picture : pictures) {
    const Count atCorner = Classify(picture.pixels, final, width, corner, centre, centre);
    const Count atCentre = Classify(picture.pixels, final, width, centre, centre, corner);
    auto state = [](const Count& c) {
      return c.other == 0 && c.page == 0 ? "absent" : c.other == 0 && c.backdrop == 0 ? "whole" : "PARTIAL";
    };
    const char* cornerState = state(atCorner);
    const char* centreState = state(atCentre);
    // A shadow around a place where the window is not (yet) drawn: an empty window shows.
    const size_t cornerShadow = ShadowPixels(picture.pixels, width, height, corner, centre);
    const size_t centreShadow = ShadowPixels(picture.pixels, width, height, centre, corner);
    const bool emptyAtCorner = cornerShadow > 0 && std::string(cornerState) == "absent";
    const bool emptyAtCentre = centreShadow > 0 && std::string(centreState) == "absent";
    std::printf("%5lu ms: corner %s (page %zu, backdrop %zu, other %zu, shadow %zu), centre %s "
                "(page %zu, backdrop %zu, other %zu, shadow %zu)%s\n",
                static_cast<unsigned long>(picture.at), cornerState, atCorner.page,
                atCorner.backdrop, atCorner.other, cornerShadow, centreState, atCentre.page,
                atCentre.backdrop, atCentre.other, centreShadow,
                emptyAtCorner || emptyAtCentre ? " EMPTY WINDOW" : "");
    if (std::string(cornerState) == "PARTIAL" || std::string(centreState) == "PARTIAL" ||
        emptyAtCorner || emptyAtCentre) {
      ++partial;
    }
    if (std::string(centreState) == "whole") ++complete;
  }
  std::printf("pictures %zu, with the window empty or in part %d, with the whole page centred %d\n",
              pictures.size(), partial, complete);
  return partial == 0 && complete > 0 ? 0 : 1;
}
