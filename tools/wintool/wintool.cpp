// wintool: looks at and pokes top-level windows for the program tests.
//
//   wintool find   <class> <title>                 hwnd, window rect "x y w h", visible, enabled
//   wintool wait   <class> <title> <timeout ms>    as find, once the window exists
//   wintool gone   <class> <title> <timeout ms>    exit 0 once no such window exists
//   wintool client <class> <title>                 hwnd and client rect in screen coordinates
//   wintool post   <class> <title> <msg> <wparam> <lparam>
//   wintool close  <class> <title>                 posts WM_CLOSE
//   wintool list                                   every top-level window, one a line
//   wintool workarea <class> <title>               the work area "x y w h" of the window's monitor
//   wintool postnamed <class> <title> <message name> <wparam> <lparam>
//                                                  posts a registered message (RegisterWindowMessage)
//   wintool foreground - -                         the foreground window's handle, or 0
//   wintool syscolors - - <index>=<0xRRGGBB>...      SetSysColors; prints the old values the same way
//   wintool ping   <class> <title> <timeout ms> <stop file>
//                                                  SendMessageTimeout(WM_NULL) in a loop until
//                                                  <stop file> exists or the window is gone;
//                                                  prints "answered=N unanswered=N
//                                                  longest_ms=N" (the longest wait for an answer)
//
// <class> and <title>: "-" for any; "hex:" followed by UTF-16 code units of four hex digits each
// ("hex:50cf7d20" is 像素), because Wine hands non-ASCII arguments through the ANSI code page and
// garbles them when the host lacks the locale; otherwise the argument as it stands. <class> may
// also be "#<hwnd>" (a handle as find prints it) with the title "-".
// Numbers are decimal or 0x-hex. Output is UTF-8 with \n line ends.
// Exit codes: 0 done, 1 no such window / timeout, 2 usage, 3 the call failed.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "kit/core/text.h"

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;
constexpr DWORD kPollMs = 50;

void Print(const std::wstring& line) {
  const std::string bytes = kit::WideToUtf8(line + L"\n");
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

bool ParseNumber(const wchar_t* text, long long* value) {
  wchar_t* end = nullptr;
  errno = 0;
  const long long parsed = wcstoll(text, &end, 0);
  if (errno != 0 || end == text || *end != L'\0') return false;
  *value = parsed;
  return true;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// One <class> or <title> argument: any (null), a hex-escaped UTF-16 text, or the text itself.
struct Name {
  bool any = false;
  std::wstring text;
  const wchar_t* get() const { return any ? nullptr : text.c_str(); }
};

bool ParseName(const std::wstring& arg, Name* name) {
  if (arg == L"-") {
    name->any = true;
    return true;
  }
  if (arg.compare(0, 4, L"hex:") == 0) {
    const std::wstring hex = arg.substr(4);
    if (hex.size() % 4 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 4) {
      unsigned unit = 0;
      for (size_t j = 0; j < 4; ++j) {
        const int digit = HexDigit(hex[i + j]);
        if (digit < 0) return false;
        unit = unit * 16 + static_cast<unsigned>(digit);
      }
      name->text.push_back(static_cast<wchar_t>(unit));
    }
    return true;
  }
  name->text = arg;
  return true;
}

// The window a <class> <title> pair names, or null.
struct Target {
  bool by_handle = false;
  HWND handle = nullptr;
  Name window_class;
  Name title;
  HWND Find() const {
    if (by_handle) return IsWindow(handle) ? handle : nullptr;
    return FindWindowW(window_class.get(), title.get());
  }
};

bool ParseTarget(const wchar_t* class_arg, const wchar_t* title_arg, Target* target) {
  if (class_arg[0] == L'#') {
    long long value = 0;
    if (!ParseNumber(class_arg + 1, &value) || std::wstring(title_arg) != L"-") return false;
    target->by_handle = true;
    target->handle = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
    return true;
  }
  return ParseName(class_arg, &target->window_class) && ParseName(title_arg, &target->title);
}

std::wstring HandleText(HWND hwnd) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"0x%08lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)));
  return buffer;
}

std::wstring RectText(const RECT& r) {
  wchar_t buffer[80];
  swprintf(buffer, 80, L"%ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return buffer;
}

std::wstring Flags(HWND hwnd) {
  return std::wstring(IsWindowVisible(hwnd) ? L"1" : L"0") + L" " +
         (IsWindowEnabled(hwnd) ? L"1" : L"0");
}

std::wstring WindowLine(HWND hwnd) {
  RECT r = {};
  GetWindowRect(hwnd, &r);
  return HandleText(hwnd) + L" " + RectText(r) + L" " + Flags(hwnd);
}

std::wstring ClientLine(HWND hwnd) {
  RECT r = {};
  GetClientRect(hwnd, &r);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&r, origin.x, origin.y);
  return HandleText(hwnd) + L" " + RectText(r);
}

// Tabs and line ends would split the list's columns.
std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  }
  return text;
}

BOOL CALLBACK ListOne(HWND hwnd, LPARAM) {
  wchar_t window_class[256] = {};
  GetClassNameW(hwnd, window_class, 256);
  // The title as the window manager keeps it: GetWindowTextLengthW sends a message, which a
  // window whose thread does not answer (a program stopped under a debugger, a desktop on its
  // way out) would let hang the whole listing.
  wchar_t text[512] = {};
  const int length = InternalGetWindowText(hwnd, text, 512);
  const std::wstring title(text, static_cast<size_t>(length > 0 ? length : 0));
  RECT r = {};
  GetWindowRect(hwnd, &r);
  Print(HandleText(hwnd) + L"\t" + HandleText(GetWindow(hwnd, GW_OWNER)) + L"\t" + RectText(r) +
        L"\t" + Flags(hwnd) + L"\t" + OneLine(window_class) + L"\t" + OneLine(title));
  return TRUE;
}

HWND WaitFor(const Target& target, DWORD timeout_ms, bool present) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    HWND hwnd = target.Find();
    if ((hwnd != nullptr) == present) return present ? hwnd : reinterpret_cast<HWND>(1);
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(kPollMs);
  }
}

int Usage() {
  fwprintf(stderr,
           L"usage: wintool find|client|close <class> <title>\n"
           L"       wintool wait|gone <class> <title> <timeout ms>\n"
           L"       wintool post <class> <title> <msg> <wparam> <lparam>\n"
           L"       wintool list\n");
  return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) return Usage();
  const std::wstring command = argv[1];
  if (command == L"list") {
    if (argc != 2) return Usage();
    return EnumWindows(ListOne, 0) ? kOk : kFailed;
  }
  if (argc < 4) return Usage();
  Target target;
  if (!ParseTarget(argv[2], argv[3], &target)) return Usage();

  if (command == L"find" || command == L"client" || command == L"close") {
    if (argc != 4) return Usage();
    HWND hwnd = target.Find();
    if (!hwnd) return kNotFound;
    if (command == L"close") return PostMessageW(hwnd, WM_CLOSE, 0, 0) ? kOk : kFailed;
    Print(command == L"find" ? WindowLine(hwnd) : ClientLine(hwnd));
    return kOk;
  }
  if (command == L"wait" || command == L"gone") {
    long long timeout = 0;
    if (argc != 5 || !ParseNumber(argv[4], &timeout) || timeout < 0) return Usage();
    const bool present = command == L"wait";
    HWND hwnd = WaitFor(target, static_cast<DWORD>(timeout), present);
    if (!hwnd) return kNotFound;
    if (present) Print(WindowLine(hwnd));
    return kOk;
  }
  if (command == L"ping") {
    long long timeout = 0;
    if (argc != 6 || !ParseNumber(argv[4], &timeout) || timeout <= 0) return Usage();
    HWND hwnd = target.Find();
    if (!hwnd) return kNotFound;
    long long answered = 0, unanswered = 0;
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    double longestMs = 0;
    while (IsWindow(hwnd) && GetFileAttributesW(argv[5]) == INVALID_FILE_ATTRIBUTES) {
      DWORD_PTR result = 0;
      QueryPerformanceCounter(&before);
      const bool ok = SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL,
                                          static_cast<UINT>(timeout), &result) != 0;
      QueryPerformanceCounter(&after);
      const double ms = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                        static_cast<double>(frequency.QuadPart);
      if (ok) {
        ++answered;
        if (ms > longestMs) longestMs = ms;
      } else if (IsWindow(hwnd)) {
        ++unanswered;
        if (ms > longestMs) longestMs = ms;
      }
      Sleep(5);
    }
    Print(L"answered=" + std::to_wstring(answered) + L" unanswered=" +
          std::to_wstring(unanswered) + L" longest_ms=" +
          std::to_wstring(static_cast<long long>(longestMs)));
    return kOk;
  }
  if (command == L"foreground") {
    if (argc != 4) return Usage();
    wchar_t line[32];
    swprintf(line, 32, L"%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(GetForegroundWindow())));
    Print(line);
    return kOk;
  }
  if (command == L"syscolors") {
    if (argc < 5) return Usage();
    std::vector<int> indices;
    std::vector<COLORREF> colours;
    std::wstring old;
    for (int i = 4; i < argc; ++i) {
      const std::wstring arg = argv[i];
      const size_t eq = arg.find(L'=');
      long long index = 0, rgb = 0;
      if (eq == std::wstring::npos || !ParseNumber(arg.substr(0, eq).c_str(), &index) ||
          !ParseNumber(arg.substr(eq + 1).c_str(), &rgb) || index < 0 || index > 30) {
        return Usage();
      }
      indices.push_back(static_cast<int>(index));
      colours.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
      const COLORREF was = GetSysColor(static_cast<int>(index));
      wchar_t item[32];
      swprintf(item, 32, L"%s%d=0x%02x%02x%02x", old.empty() ? L"" : L" ", static_cast<int>(index),
               GetRValue(was), GetGValue(was), GetBValue(was));
      old += item;
    }
    if (!SetSysColors(static_cast<int>(indices.size()), indices.data(), colours.data())) return kFailed;
    Print(old);
    return kOk;
  }
  if (command == L"workarea") {
    if (argc != 4) return Usage();
    HWND hwnd = target.Find();
    if (!hwnd) return kNotFound;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return kFailed;
    const RECT& r = info.rcWork;
    Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
          std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top));
    return kOk;
  }
  if (command == L"postnamed") {
    long long wparam = 0, lparam = 0;
    if (argc != 7 || !ParseNumber(argv[5], &wparam) || !ParseNumber(argv[6], &lparam)) return Usage();
    HWND hwnd = target.Find();
    if (!hwnd) return kNotFound;
    const UINT message = RegisterWindowMessageW(argv[4]);
    if (message == 0 || !PostMessageW(hwnd, message, static_cast<WPARAM>(wparam),
                                      static_cast<LPARAM>(lparam))) {
      return kFailed;
    }
    return kOk;
  }
  if (command == L"post") {
    long long message = 0, wparam = 0, lparam = 0;
    if (argc != 7 || !ParseNumber(argv[4], &message) || !ParseNumber(argv[5], &wparam) ||
        !ParseNumber(argv[6], &lparam) || message < 0 || message > 0xFFFF) {
      return Usage();
    }
    HWND hwnd = target.Find();
    if (!hwnd) return kNotFound;
    if (!PostMessageW(hwnd, static_cast<UINT>(message), static_cast<WPARAM>(wparam),
                      static_cast<LPARAM>(lparam))) {
      fwprintf(stderr, L"wintool: PostMessage failed (error %lu)\n", GetLastError());
      return kFailed;
    }
    return kOk;
  }
  return Usage();
}
