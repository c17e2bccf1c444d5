#include "kit/win32/taskbar_button.h"

#include "common/system_functions.h"

namespace kit {
namespace {

constexpr ULONGLONG kProgressTotal = 100;

}  // namespace

void TaskbarButton::Attach(HWND window) {
  m_window = window;
  m_createdMessage = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
  // Looked up: missing before Windows 7.
  if (m_createdMessage != 0 && window != nullptr) {
    ph::sys::ChangeWindowMessageFilterEx(window, m_createdMessage, MSGFLT_ALLOW, nullptr);
  }
}

bool TaskbarButton::HandleMessage(UINT message) {
  if (m_createdMessage == 0 || message != m_createdMessage || m_window == nullptr) return false;
  m_list.reset();
  if (FAILED(::CoCreateInstance(__uuidof(TaskbarList), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(ITaskbarList3), m_list.put_void())) ||
      !m_list || FAILED(m_list->HrInit())) {
    m_list.reset();
    return true;
  }
  Apply();
  return true;
}

void TaskbarButton::ShowProgress(int percent) {
  if (percent < 0 || percent > static_cast<int>(kProgressTotal)) return;
  m_percent = percent;
  Set(State::Progress);
}

void TaskbarButton::ShowBusy() { Set(State::Busy); }
void TaskbarButton::ShowPaused() { Set(State::Paused); }
void TaskbarButton::ShowError() { Set(State::Error); }
void TaskbarButton::Clear() { Set(State::None); }

void TaskbarButton::Set(State state) {
  m_state = state;
  Apply();
}

void TaskbarButton::Apply() {
  if (!m_list || m_window == nullptr) return;
  switch (m_state) {
    case State::None:
      m_list->SetProgressState(m_window, TBPF_NOPROGRESS);
      break;
    case State::Busy:
      m_list->SetProgressState(m_window, TBPF_INDETERMINATE);
      break;
    case State::Progress:
      // The value after the state: leaving the marquee needs the state first.
      m_list->SetProgressState(m_window, TBPF_NORMAL);
      m_list->SetProgressValue(m_window, static_cast<ULONGLONG>(m_percent), kProgressTotal);
      break;
    case State::Paused:
      m_list->SetProgressState(m_window, TBPF_PAUSED);
      m_list->SetProgressValue(m_window, static_cast<ULONGLONG>(m_percent), kProgressTotal);
      break;
    case State::Error:
      // A failure before any progress shows as a whole red bar rather than an empty one.
      m_list->SetProgressState(m_window, TBPF_ERROR);
      m_list->SetProgressValue(m_window, m_percent > 0 ? static_cast<ULONGLONG>(m_percent) : kProgressTotal,
                               kProgressTotal);
      break;
  }
}

void RequestAttention(HWND window) {
  if (window == nullptr || ::GetForegroundWindow() == window) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = window;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  ::FlashWindowEx(&flash);
}

}  // namespace kit
