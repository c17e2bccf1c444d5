// Collects this process's own debug strings while it lives. OutputDebugString raises a
// DBG_PRINTEXCEPTION_C for a debugger; a vectored handler sees it first, notes the text and lets
// it go on. Wine (like Windows without a debugger) delivers the text in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ph_test {

class TraceCapture {
 public:
  TraceCapture() : m_handler(AddVectoredExceptionHandler(1, &TraceCapture::Handler)) { Active() = this; }
  ~TraceCapture() {
    RemoveVectoredExceptionHandler(m_handler);
    Active() = nullptr;
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<std::wstring>& Lines() const { return m_lines; }
  void Clear() { m_lines.clear(); }

 private:
  static TraceCapture*& Active() {
    static TraceCapture* active = nullptr;
    return active;
  }

  static LONG CALLBACK Handler(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    TraceCapture* capture = Active();
    if (!capture || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const ULONG_PTR length = record->ExceptionInformation[0];
    const ULONG_PTR text = record->ExceptionInformation[1];
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && text) {
      capture->m_lines.push_back(FromAnsi(reinterpret_cast<const char*>(text), length));
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  // The length counts the terminating null.
  static std::wstring FromAnsi(const char* text, ULONG_PTR length) {
    const int bytes = static_cast<int>(length > 0 ? length - 1 : 0);
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, bytes, wide.data(), chars);
    return wide;
  }

  PVOID m_handler;
  std::vector<std::wstring> m_lines;
};

}  // namespace ph_test
