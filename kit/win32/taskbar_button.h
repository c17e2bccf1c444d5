// The window's taskbar button as a progress display (ITaskbarList3), and the request for the
// user's attention. The shell announces the button with the registered message
// "TaskbarButtonCreated" (again after it restarts); until then, and where there is no taskbar,
// nothing is called, and the state last asked for is applied once the button exists.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include "kit/win32/handles.h"

namespace kit {

class TaskbarButton {
 public:
  // Lets the shell's message through to an elevated window (the shell runs unelevated).
  void Attach(HWND window);
  // True for the shell's message: the button exists (anew), its state is applied.
  bool HandleMessage(UINT message);

  void ShowProgress(int percent);  // 0..100; other values are ignored, as by the bar
  void ShowBusy();                 // moving without a value: connecting, checking
  void ShowPaused();               // the value stays, in the paused colour: waiting
  void ShowError();                // the value stays, in the error colour
  void Clear();                    // no progress on the button

 private:
  enum class State { None, Busy, Progress, Paused, Error };
  void Set(State state);
  void Apply();

  HWND m_window = nullptr;
  UINT m_createdMessage = 0;
  ComPtr<ITaskbarList3> m_list;
  State m_state = State::None;
  int m_percent = 0;
};

// Flashes the window's taskbar button and caption until the window comes to the front, unless
// it is the foreground window already.
void RequestAttention(HWND window);

}  // namespace kit
