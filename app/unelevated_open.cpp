#include "app/unelevated_open.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "app/link_route.h"
#include "common/com_ptr.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/trace.h"

namespace ph {
namespace {

constexpr std::size_t kTraceCapacity = 128;

// SID_STopLevelBrowser. Interfaces are named by __uuidof: the library that defines the shell's
// GUIDs brings all of them along, some 35 KB, for the first one used.
constexpr GUID kTopLevelBrowserService = {
    0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};

// A BSTR owned for one call.
class OwnedBstr {
 public:
  explicit OwnedBstr(const wchar_t* text) : m_text(sys::SysAllocString(text)) {}
  ~OwnedBstr() { sys::SysFreeString(m_text); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  BSTR get() const { return m_text; }

 private:
  BSTR m_text;
};

VARIANT EmptyVariant() {
  VARIANT value;
  sys::VariantInit(&value);
  return value;
}

// The desktop's IShellDispatch2, through its folder view: the one that Explorer itself runs in
// the user's session and rights.
HRESULT DesktopShellDispatch(ComPtr<IShellDispatch2>& shell) {
  ComPtr<IShellWindows> windows;
  HRESULT hr = CoCreateInstance(__uuidof(ShellWindows), nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IShellWindows),
                                windows.put_void());
  if (FAILED(hr)) return hr;
  VARIANT desktop = EmptyVariant();
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  VARIANT root = EmptyVariant();
  long window = 0;
  ComPtr<IDispatch> found;
  hr = windows->FindWindowSW(&desktop, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                             found.put());
  if (hr != S_OK || !found) return FAILED(hr) ? hr : E_FAIL;
  // The browser that Explorer starts may then come to the front, as it would from a click there.
  DWORD shellProcess = 0;
  if (GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(window)),
                               &shellProcess)) {
    AllowSetForegroundWindow(shellProcess);
  }
  ComPtr<IServiceProvider> services;
  if (FAILED(hr = found->QueryInterface(__uuidof(IServiceProvider), services.put_void()))) return hr;
  ComPtr<IShellBrowser> browser;
  hr = services->QueryService(kTopLevelBrowserService, __uuidof(IShellBrowser), browser.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IShellView> view;
  if (FAILED(hr = browser->QueryActiveShellView(view.put()))) return hr;
  if (!view) return E_FAIL;
  ComPtr<IDispatch> background;
  hr = view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IShellFolderViewDual> folderView;
  hr = background->QueryInterface(__uuidof(IShellFolderViewDual), folderView.put_void());
  if (FAILED(hr)) return hr;
  ComPtr<IDispatch> application;
  if (FAILED(hr = folderView->get_Application(application.put()))) return hr;
  if (!application) return E_FAIL;
  return application->QueryInterface(__uuidof(IShellDispatch2), shell.put_void());
}

}  // namespace

TokenKind CurrentTokenKind() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return TokenKind::kUnknown;
  const KernelHandle owned(token);
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size)) {
    return TokenKind::kUnknown;
  }
  switch (type) {
    case TokenElevationTypeDefault:
      return TokenKind::kDefault;
    case TokenElevationTypeFull:
      return TokenKind::kFull;
    case TokenElevationTypeLimited:
      return TokenKind::kLimited;
  }
  return TokenKind::kUnknown;
}

void OpenUnelevated(const wchar_t* verb, const std::wstring& address) {
  if (ChooseLinkRoute(CurrentTokenKind()) == LinkRoute::kDirect) {
    sys::ShellExecuteW(nullptr, verb, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  ComPtr<IShellDispatch2> shell;
  const HRESULT hr = DesktopShellDispatch(shell);
  if (FAILED(hr)) {
    // Never the elevated ShellExecuteW instead: the user's programs choose its handler.
    TraceFormat(kTraceCapacity,
                L"OpenUnelevated: No desktop shell to open the link as the user (0x%08X); "
                L"nothing is started.\n",
                static_cast<unsigned>(hr));
    return;
  }
  const OwnedBstr file(address.c_str());
  const OwnedBstr operation(verb);
  VARIANT arguments = EmptyVariant();
  VARIANT directory = EmptyVariant();
  VARIANT operationValue = EmptyVariant();
  operationValue.vt = VT_BSTR;
  operationValue.bstrVal = operation.get();
  VARIANT show = EmptyVariant();
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  // As with ShellExecuteW, the result is not examined.
  shell->ShellExecute(file.get(), arguments, directory, operationValue, show);
}

}  // namespace ph
