/*
 * Turns window messages into Listener calls and supplies the message pumping they depend on. The
 * listener's address travels through CreateWindowExW's last argument into the window's user data,
 * where the window procedure looks it up for each message. RunPumping keeps the calling thread
 * dispatching while a second thread works, so what that thread posts to a window of the caller
 * reaches its listener.
 */
#include "tools/fullsetup/wizard_standin_window.h"

#include <memory>

#include "pipeline/messages.h"

namespace standin {

namespace {

constexpr wchar_t kMessageOnlyClass[] = L"PhWizardStandIn";

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* const listener = reinterpret_cast<Listener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // A top-level window can get messages such as WM_GETMINMAXINFO before WM_NCCREATE has stored the
  // listener.
  if (!listener) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_INSTALL_PROGRESS:
      listener->OnProgress(static_cast<int>(wParam));
      return 0;
    case WM_DOWNLOAD_COMPLETE: {
      // The payload is freed when this block ends, so a listener must copy whatever it wants to
      // keep.
      if (const std::unique_ptr<ph::LaunchPayload> payload = ph::ClaimPayload(lParam)) {
        listener->OnDownloadComplete(*payload);
      }
      return 0;
    }
    case WM_INSTALL_FINISHED:
      listener->OnFinished(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      if (listener->OnOtherMessage(message, wParam, lParam)) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterOnce(const wchar_t* className) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  // A second window of the same class finds it already registered, which counts as success.
  return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

HWND CreateWizardStandIn(Listener& listener, Reach reach) {
  const bool findable = reach == Reach::kFindable;
  const wchar_t* const className = findable ? kWizardWindowClass : kMessageOnlyClass;
  if (!RegisterOnce(className)) return nullptr;
  return CreateWindowExW(0, className, findable ? kWizardWindowTitle : L"",
                         findable ? WS_POPUP : 0, 0, 0, findable ? 100 : 0, findable ? 100 : 0,
                         findable ? nullptr : HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                         &listener);
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

DWORD RunPumping(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD timeoutMs) {
  const HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
  if (!thread) return kNotStarted;
  const DWORD start = GetTickCount();
  // Wakes when the thread ends, when a message arrives or after a second. With a quiet queue and a
  // limit of 2500 ms, the checks fall near 1000, 2000 and 3000, so the wait ends at about 3000.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, 1000, QS_ALLINPUT) != WAIT_OBJECT_0) {
    PumpPending();
    if (timeoutMs != INFINITE && GetTickCount() - start > timeoutMs) break;
  }
  // The thread may have posted messages just before it ended; they are dispatched here so that the
  // listener has them before the caller sees the exit code.
  PumpPending();
  DWORD code = kNotStarted;
  GetExitCodeThread(thread, &code);
  // Closing the handle does not stop a thread that outlasted the limit, so `parameter` must stay
  // valid for as long as it runs.
  CloseHandle(thread);
  return code;
}

}  // namespace standin
