// The entry of the online setup stub: one copy at a time, COM on the UI thread, the skin from
// the program's own resources, the wizard window and the kit's message loop.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <exception>

#include "app/main_wnd.h"
#include "app/process_hardening.h"
#include "app/single_instance.h"
#include "app/system_check.h"
#include "kit/win32/dpi.h"
#include "kit/win32/paint_manager.h"
#include "pipeline/messages.h"

// An exception that nothing catches ends the process through abort(), as with the runtime's
// own default handler, but without that handler's report to a console this program does not
// have: the report's demangler alone would make the file some 45 KB bigger. Defining the
// default handler here keeps the runtime's own out of the link.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {

constexpr DWORD kWizardStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;  // 0x00CC0000
constexpr int kWizardCreateWidth = 600;
constexpr int kWizardCreateHeight = 400;

// The kit copies the bytes and opens the archive before returning, so the resource can be
// released at once. A skin that does not arrive makes the window's creation fail in the kit.
void RegisterSkinArchive(HINSTANCE instance) {
  kit::CPaintManagerUI::SetResourceType(kit::UILIB_ZIPRESOURCE);
  const HRSRC resource = FindResourceW(instance, L"IDR_ZIPRES", L"ZIPRES");
  if (!resource) return;
  const HGLOBAL loaded = LoadResource(instance, resource);
  const DWORD size = SizeofResource(instance, resource);
  if (loaded && size != 0) {
    if (const void* bytes = LockResource(loaded)) {
      kit::CPaintManagerUI::SetResourceZip(bytes, size);
    }
  }
  FreeResource(loaded);
}

// A system without Direct3D 9 is told so before the wizard opens, as the product's setups
// always have; the start goes on either way.
void WarnWithoutDirect3D9() {
  if (!ph::IsDirect3D9Present()) {
    MessageBoxW(nullptr, L"加载 d3d9.dll 失败，一些特效可能无法显示！", L"信息提示",
                MB_OK | MB_ICONWARNING);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ph::HardenProcess();

  // The window search alone races: copies started together all find no window yet. Only the
  // copy that creates the mutex goes on; the others end, bringing a running wizard forward.
  ph::SingleInstance singleInstance;
  if (!singleInstance.ShouldRun()) return 0;
  if (FAILED(CoInitialize(nullptr))) return 0;

  kit::CPaintManagerUI::SetInstance(instance);
  RegisterSkinArchive(instance);
  WarnWithoutDirect3D9();

  // The window owns the object from here: it deletes itself once the native window is gone.
  auto* wizard = new ph::CMainWnd();
  const int dpi = kit::QueryPrimaryMonitorDpi();
  // Made at the display's step: a window resized after it is made costs the first frame time.
  wizard->ScaleForDisplay(dpi);
  const HWND window = wizard->Create(nullptr, kWizardWindowTitle, kWizardStyle, 0, 0, 0,
                                     kWizardCreateWidth, kWizardCreateHeight);
  // Without a native window nothing could ever post the quit message; the object is left alone
  // because a half-made window may already have deleted it.
  if (window && IsWindow(window)) {
    // Centred while hidden at the step of its own monitor, so the first frame is the final one.
    wizard->PlaceForDisplay(dpi);
    // The show command is ignored on purpose: the wizard always opens normally.
    ShowWindow(window, SW_SHOW);
    kit::CPaintManagerUI::MessageLoop();
  }

  CoUninitialize();
  return 0;
}
