// accprobe: a window's accessible objects, seen from another process as a screen reader sees
// them (AccessibleObjectFromWindow, then IAccessible calls that COM carries across).
//
//   accprobe tree   <hwnd>          one line per object, depth first:
//                                   path \t role \t state \t x y w h \t name \t value \t description \t action
//   accprobe do     <hwnd> <path>   accDoDefaultAction on the object at <path>
//   accprobe select <hwnd> <path>   accSelect(SELFLAG_TAKEFOCUS)
//   accprobe focus  <hwnd>          the object that get_accFocus names, as tree describes it
//                                   without its path ("-" for none)
//   accprobe hit    <x> <y>         AccessibleObjectFromPoint: role \t name
//   accprobe events <pid> <ms>      WinEvents of that process for <ms> milliseconds, after a line
//                                   "ready": event \t hwnd \t object \t child \t role \t state \t name \t value
//
// <hwnd> is hexadecimal; <path> is "." for the client object or the 1-based child positions
// from it, joined by dots ("1.4"). Values missing are "-"; texts are UTF-8 with "\n" written as
// "\\n". Exit codes: 0 done, 1 no such object, 2 usage, 3 a call failed.
#include <windows.h>
#include <oleacc.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/com_ptr.h"
#include "kit/core/text.h"

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;

using ph::ComPtr;

void Print(const std::wstring& line) {
  const std::string bytes = kit::WideToUtf8(line + L"\n");
  fwrite(bytes.data(), 1, bytes.size(), stdout);
  fflush(stdout);
}

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (const wchar_t c : text) {
    if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\t') {
      out += L"\\t";
    } else {
      out += c;
    }
  }
  return out;
}

VARIANT Self() {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

VARIANT Child(long id) {
  VARIANT v = Self();
  v.lVal = id;
  return v;
}

std::wstring Text(HRESULT hr, BSTR text) {
  std::wstring out = (hr == S_OK && text != nullptr) ? Escaped(std::wstring(text, ::SysStringLen(text))) : L"-";
  if (text != nullptr) ::SysFreeString(text);
  return out;
}

// One object addressed as (object, child id): simple elements answer through their parent.
struct Element {
  IAccessible* object;
  VARIANT child;
};

std::wstring Describe(const Element& e) {
  VARIANT role, state;
  ::VariantInit(&role);
  ::VariantInit(&state);
  const bool hasRole = SUCCEEDED(e.object->get_accRole(e.child, &role)) && role.vt == VT_I4;
  const bool hasState = SUCCEEDED(e.object->get_accState(e.child, &state)) && state.vt == VT_I4;
  long x = 0, y = 0, w = 0, h = 0;
  const HRESULT located = e.object->accLocation(&x, &y, &w, &h, e.child);
  BSTR name = nullptr, value = nullptr, description = nullptr, action = nullptr;
  const HRESULT nameHr = e.object->get_accName(e.child, &name);
  const HRESULT valueHr = e.object->get_accValue(e.child, &value);
  const HRESULT descriptionHr = e.object->get_accDescription(e.child, &description);
  const HRESULT actionHr = e.object->get_accDefaultAction(e.child, &action);
  wchar_t numbers[96];
  swprintf(numbers, 96, L"%ld\t0x%lx\t", hasRole ? role.lVal : -1L, hasState ? state.lVal : 0L);
  std::wstring line = numbers;
  if (SUCCEEDED(located)) {
    swprintf(numbers, 96, L"%ld %ld %ld %ld", x, y, w, h);
    line += numbers;
  } else {
    line += L"-";
  }
  line += L"\t" + Text(nameHr, name) + L"\t" + Text(valueHr, value) + L"\t" +
          Text(descriptionHr, description) + L"\t" + Text(actionHr, action);
  ::VariantClear(&role);
  ::VariantClear(&state);
  return line;
}

bool Client(HWND window, ComPtr<IAccessible>& out) {
  return SUCCEEDED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                IID_IAccessible, out.put_void())) &&
         out;
}

// The object of child `id` of `parent`, when it is one of its own.
bool ChildObject(IAccessible* parent, long id, ComPtr<IAccessible>& out) {
  ComPtr<IDispatch> dispatch;
  if (parent->get_accChild(Child(id), dispatch.put()) != S_OK || !dispatch) return false;
  return SUCCEEDED(dispatch->QueryInterface(IID_IAccessible, out.put_void())) && out;
}

void DumpTree(IAccessible* object, const std::wstring& path) {
  Print(path + L"\t" + Describe(Element{object, Self()}));
  long count = 0;
  if (FAILED(object->get_accChildCount(&count))) return;
  for (long i = 1; i <= count; ++i) {
    const std::wstring childPath = (path == L"." ? L"" : path + L".") + std::to_wstring(i);
    ComPtr<IAccessible> child;
    if (ChildObject(object, i, child)) {
      DumpTree(child.get(), childPath);
    } else {
      Print(childPath + L"\t" + Describe(Element{object, Child(i)}));
    }
  }
}

// The object at a path, or the parent and child id of a simple element at its end.
bool Find(HWND window, const std::wstring& path, ComPtr<IAccessible>& holder, long& childId) {
  if (!Client(window, holder)) return false;
  childId = CHILDID_SELF;
  if (path == L".") return true;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t dot = path.find(L'.', at);
    const long id = wcstol(path.substr(at, dot == std::wstring::npos ? std::wstring::npos : dot - at).c_str(), nullptr, 10);
    ComPtr<IAccessible> next;
    const bool last = dot == std::wstring::npos;
    if (ChildObject(holder.get(), id, next)) {
      holder.reset();
      *holder.put() = next.get();
      next.get()->AddRef();
    } else if (last) {
      childId = id;
      return true;
    } else {
      return false;
    }
    if (last) return true;
    at = dot + 1;
  }
  return true;
}

// --- events ---

std::wstring EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_FOCUS: return L"focus";
    case EVENT_OBJECT_STATECHANGE: return L"statechange";
    case EVENT_OBJECT_VALUECHANGE: return L"valuechange";
    case EVENT_OBJECT_NAMECHANGE: return L"namechange";
    case EVENT_OBJECT_SHOW: return L"show";
    case EVENT_OBJECT_HIDE: return L"hide";
    case EVENT_SYSTEM_ALERT: return L"alert";
    default: {
      wchar_t hex[16];
      swprintf(hex, 16, L"0x%lx", event);
      return hex;
    }
  }
}

struct RawEvent {
  DWORD event;
  HWND window;
  LONG object;
  LONG child;
};

void Report(const RawEvent& e) {
  wchar_t head[64];
  swprintf(head, 64, L"\t%lx\t%ld\t%ld\t", reinterpret_cast<unsigned long>(e.window), e.object,
           e.child);
  std::wstring line = EventName(e.event) + head;
  IAccessible* accessible = nullptr;
  VARIANT element;
  ::VariantInit(&element);
  if (SUCCEEDED(::AccessibleObjectFromEvent(e.window, static_cast<DWORD>(e.object),
                                            static_cast<DWORD>(e.child), &accessible, &element)) &&
      accessible != nullptr) {
    const std::wstring described = Describe(Element{accessible, element});
    // role \t state \t location \t name \t value ...: the location is left out.
    const size_t first = described.find(L'\t');
    const size_t second = described.find(L'\t', first + 1);
    const size_t third = described.find(L'\t', second + 1);
    line += described.substr(0, second) + described.substr(third);
    accessible->Release();
  } else {
    line += L"-";
  }
  Print(line);
}

// Reading an event's object waits for the other process, and the next event is delivered inside
// that wait: it is queued, so that events are read and printed in the order they came. As a
// screen reader does, a name change still waiting is dropped for a newer one of the same object:
// a reader that falls behind reads the current text, not every text it missed.
std::vector<RawEvent> g_pending;
size_t g_next = 0;
bool g_reporting = false;

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
  if (object != OBJID_CLIENT) return;
  if (event == EVENT_OBJECT_NAMECHANGE) {
    for (size_t i = g_next; i < g_pending.size(); ++i) {
      const RawEvent& e = g_pending[i];
      if (e.event == event && e.window == window && e.child == child) {
        g_pending.erase(g_pending.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  g_pending.push_back(RawEvent{event, window, object, child});
  if (g_reporting) return;
  g_reporting = true;
  for (g_next = 0; g_next < g_pending.size();) Report(RawEvent(g_pending[g_next++]));
  g_pending.clear();
  g_next = 0;
  g_reporting = false;
}

int Events(DWORD pid, DWORD ms) {
  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr,
                                         &OnEvent, pid, 0, WINEVENT_OUTOFCONTEXT);
  HWINEVENTHOOK alerts = ::SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr,
                                           &OnEvent, pid, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr || alerts == nullptr) return kFailed;
  Print(L"ready");
  const DWORD end = ::GetTickCount() + ms;
  for (;;) {
    const DWORD now = ::GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) break;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  ::UnhookWinEvent(alerts);
  ::UnhookWinEvent(hook);
  return kOk;
}

HWND ParseWindow(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(wcstoull(text, nullptr, 16)));
}

int Run(int argc, wchar_t** argv) {
  if (argc < 3) return kUsage;
  const std::wstring command = argv[1];
  if (command == L"events" && argc == 4) {
    return Events(static_cast<DWORD>(wcstoul(argv[2], nullptr, 10)),
                  static_cast<DWORD>(wcstoul(argv[3], nullptr, 10)));
  }
  if (command == L"hit" && argc == 4) {
    POINT pt{wcstol(argv[2], nullptr, 10), wcstol(argv[3], nullptr, 10)};
    IAccessible* accessible = nullptr;
    VARIANT element;
    ::VariantInit(&element);
    if (FAILED(::AccessibleObjectFromPoint(pt, &accessible, &element)) || accessible == nullptr) {
      return kNotFound;
    }
    Print(Describe(Element{accessible, element}));
    accessible->Release();
    return kOk;
  }
  const HWND window = ParseWindow(argv[2]);
  if (!::IsWindow(window)) return kNotFound;
  if (command == L"tree" && argc == 3) {
    ComPtr<IAccessible> client;
    if (!Client(window, client)) return kFailed;
    DumpTree(client.get(), L".");
    return kOk;
  }
  if (command == L"focus" && argc == 3) {
    ComPtr<IAccessible> client;
    if (!Client(window, client)) return kFailed;
    VARIANT focus;
    ::VariantInit(&focus);
    if (client->get_accFocus(&focus) != S_OK) {
      Print(L"-");
      return kOk;
    }
    if (focus.vt == VT_I4) {
      Print(Describe(Element{client.get(), focus}));
      return kOk;
    }
    ComPtr<IAccessible> focused;
    if (focus.vt == VT_DISPATCH && focus.pdispVal != nullptr) {
      focus.pdispVal->QueryInterface(IID_IAccessible, focused.put_void());
    }
    ::VariantClear(&focus);
    if (!focused) return kFailed;
    Print(Describe(Element{focused.get(), Self()}));
    return kOk;
  }
  if ((command == L"do" || command == L"select") && argc == 4) {
    ComPtr<IAccessible> holder;
    long childId = CHILDID_SELF;
    if (!Find(window, argv[3], holder, childId)) return kNotFound;
    const HRESULT hr = command == L"do" ? holder->accDoDefaultAction(Child(childId))
                                        : holder->accSelect(SELFLAG_TAKEFOCUS, Child(childId));
    wchar_t text[32];
    swprintf(text, 32, L"0x%08lx", static_cast<unsigned long>(hr));
    Print(text);
    return SUCCEEDED(hr) ? kOk : kFailed;
  }
  return kUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  // Screen pixels, as the program under test sees them.
  ::SetProcessDPIAware();
  if (FAILED(::CoInitialize(nullptr))) return kFailed;
  const int code = Run(argc, argv);
  ::CoUninitialize();
  return code;
}
