#include "common/trace.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace ph {

std::wstring FormatTraceLine(std::size_t capacity, const wchar_t* format, va_list args) {
  if (capacity < 2) return std::wstring();
  std::vector<wchar_t> buffer(capacity, L'\0');
  const int written = _vsnwprintf(buffer.data(), capacity - 1, format, args);
  buffer[capacity - 1] = L'\0';
  if (written < 0 || static_cast<std::size_t>(written) > capacity - 1) {
    buffer[capacity - 2] = L'\n';
  }
  return std::wstring(buffer.data());
}

void TraceFormat(std::size_t capacity, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring line = FormatTraceLine(capacity, format, args);
  va_end(args);
  OutputDebugStringW(line.c_str());
}

void TraceText(const wchar_t* text) { OutputDebugStringW(text); }

}  // namespace ph
