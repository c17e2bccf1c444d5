// The wizard's stand-in for tests and benchmarks: a window that takes the pipeline's messages
// as the wizard window does and tells a listener what arrived.
//
// wizard_standin.exe makes it findable, under the wizard's class and title, for the full setup
// to report to. The pipeline probe and the download benchmark make it message-only, inside their
// own process: the download worker posts there, and its completion carries the worker's payload.
#pragma once

#include <windows.h>

#include <string>

#include "pipeline/hand_off.h"

namespace standin {

class Listener {
 public:
  virtual void OnProgress(int /*percent*/) {}
  // The payload the worker handed over with the completion, claimed as the wizard claims it; the
  // stand-in frees it afterwards (which lets writers back at the copy). A completion carrying
  // anything else is ignored, as by the wizard.
  virtual void OnDownloadComplete(const ph::LaunchPayload& /*payload*/) {}
  virtual void OnFinished(HWND /*window*/) {}
  // Any other message; true when taken.
  virtual bool OnOtherMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return false;
  }

 protected:
  ~Listener() = default;
};

enum class Reach {
  kFindable,     // top level, the wizard's class and title
  kMessageOnly,  // seen by nobody outside the process
};

// The window, or null. It tells `listener` (which must outlive it) and ends its thread's
// message loop when it is destroyed.
HWND CreateWizardStandIn(Listener& listener, Reach reach);

// Runs `routine` on a thread of its own and dispatches this thread's messages until it ends,
// at most `timeoutMs` (INFINITE: no limit). The thread's exit code (STILL_ACTIVE if it was
// still running), or kNotStarted.
constexpr DWORD kNotStarted = 0xFFFFFFFF;
DWORD RunPumping(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD timeoutMs);

// Dispatches what is queued now.
void PumpPending();

}  // namespace standin
