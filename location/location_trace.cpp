#include "location/location_trace.h"

#include <utility>

namespace ph {

std::wstring FitTraceLine(std::wstring line) {
  const std::size_t most = kTraceLineCapacity - 1;
  if (line.size() > most) {
    line.resize(most);
    line.back() = L'\n';
  }
  return line;
}

std::wstring TraceLine(const wchar_t* lead, const std::wstring& path) {
  return FitTraceLine(lead + path + L"\n");
}

std::wstring TraceLine(const wchar_t* lead, std::int32_t code) {
  return FitTraceLine(lead + std::to_wstring(code) + L"\n");
}

std::wstring TraceLine(const wchar_t* lead, const std::wstring& path, std::int32_t code) {
  return FitTraceLine(lead + path + L", 错误码: " + std::to_wstring(code) + L"\n");
}

}  // namespace ph
