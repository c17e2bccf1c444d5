/*
 * Joins a lead with a path, a code or both, and sends the result through one cut, so the overloads
 * share the same length limit.
 */
#include "location/location_trace.h"

#include <utility>

#include "common/decimal_text.h"
#include "common/trace_line.h"

namespace ph {

// The second argument selects the two-argument overload, so this does not call itself.
std::wstring FitTraceLine(std::wstring line) {
  return FitTraceLine(std::move(line), kTraceLineCapacity);
}

std::wstring TraceLine(const wchar_t* lead, const std::wstring& path) {
  return FitTraceLine(lead + path + L"\n");
}

std::wstring TraceLine(const wchar_t* lead, std::int32_t code) {
  return FitTraceLine(lead + ph::DecimalText(code) + L"\n");
}

std::wstring TraceLine(const wchar_t* lead, const std::wstring& path, std::int32_t code) {
  return FitTraceLine(lead + path + L", 错误码: " + ph::DecimalText(code) + L"\n");
}

}  // namespace ph
