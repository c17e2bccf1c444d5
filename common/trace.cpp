#include "common/trace.h"

#include "common/trace_line.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace ph {

std::wstring FormatTraceLine(std::size_t capacity, const wchar_t* format, va_list args) {
  if (capacity < 2) return std::wstring();
  // One character more than the buffer holds, so that a line that does not fit is told apart.
  std::vector<wchar_t> buffer(capacity + 1, L'\0');
  const int written = _vsnwprintf(buffer.data(), capacity, format, args);
  buffer[capacity] = L'\0';
  std::wstring line(buffer.data());
  if (written < 0 && line.size() < capacity) line.push_back(L'\n');  // a formatting error
  return FitTraceLine(std::move(line), capacity);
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
