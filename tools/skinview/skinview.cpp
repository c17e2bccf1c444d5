// skinview: opens one layout of a skin archive at a given DPI (and wizard page) with the kit, for
// screenshots and benchmarks.
//   skinview <archive.zip> <layout.xml> <dpi> [--page N] [--unfold] [--at X,Y] [--ready FILE]
// --page selects a page of "wizardTab"; --unfold ticks "btnCustomInstall" and gives the window
// its unfolded height (560 logical pixels); --ready names a file that receives the window's
// screen rectangle ("left top right bottom") once it has been painted.
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/win32/paint_manager.h"
#include "kit/win32/window_impl_base.h"

namespace {

class SkinViewWindow : public kit::WindowImplBase {
 public:
  explicit SkinViewWindow(std::wstring layout) : m_layout(std::move(layout)) {}
  kit::CPaintManagerUI& PM() { return m_pm; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"KitSkinView"; }
  std::wstring GetSkinFile() override { return m_layout; }
  void OnFinalMessage(HWND hWnd) override {
    WindowImplBase::OnFinalMessage(hWnd);
    ::PostQuitMessage(0);
  }

 private:
  std::wstring m_layout;
};

std::vector<char> ReadFile(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: skinview <archive.zip> <layout.xml> <dpi> [--page N] [--unfold] [--at X,Y] [--ready FILE]\n");
    return 2;
  }
  const int dpi = _wtoi(argv[3]);
  int page = -1;
  bool unfold = false;
  int x = 40, y = 40;
  const wchar_t* ready = nullptr;
  for (int i = 4; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--page" && i + 1 < argc) {
      page = _wtoi(argv[++i]);
    } else if (arg == L"--unfold") {
      unfold = true;
    } else if (arg == L"--at" && i + 1 < argc) {
      std::swscanf(argv[++i], L"%d,%d", &x, &y);
    } else if (arg == L"--ready" && i + 1 < argc) {
      ready = argv[++i];
    }
  }
  if (FAILED(::CoInitialize(nullptr))) return 3;
  const std::vector<char> archive = ReadFile(argv[1]);
  kit::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
  kit::CPaintManagerUI::SetResourceType(kit::UILIB_ZIPRESOURCE);
  if (archive.empty() ||
      !kit::CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()))) {
    std::fwprintf(stderr, L"skinview: cannot open the archive\n");
    return 4;
  }
  auto* window = new SkinViewWindow(argv[2]);
  window->Create(nullptr, L"skinview", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, x, y, 600, 400);
  HWND hwnd = window->GetHWND();
  if (hwnd == nullptr) return 5;
  ::ShowWindow(hwnd, SW_SHOW);
  window->PM().SetDPI(dpi);
  if (page >= 0) {
    if (auto* tab = dynamic_cast<kit::CTabLayoutUI*>(window->PM().FindControl(L"wizardTab"))) {
      tab->SelectItem(page);
    }
  }
  if (unfold) {
    if (auto* box = dynamic_cast<kit::COptionUI*>(window->PM().FindControl(L"btnCustomInstall"))) {
      box->Selected(true);
    }
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    const int height = static_cast<int>(window->PM().GetScale() / 100.0f * 560);
    ::SetWindowPos(hwnd, nullptr, 0, 0, rc.right - rc.left, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::UpdateWindow(hwnd);
  if (ready != nullptr) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    if (FILE* f = _wfopen(ready, L"w")) {
      std::fprintf(f, "%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
      std::fclose(f);
    }
  }
  kit::CPaintManagerUI::MessageLoop();
  ::CoUninitialize();
  return 0;
}
