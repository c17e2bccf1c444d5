#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

namespace ph {

// Formats one diagnostic line printf-style (Microsoft CRT rules: %s takes a wide string) as it
// would stand in a buffer of `capacity` wide characters including the terminating null. A line
// that does not fit is cut and still ends in a line feed, so lines never run together.
std::wstring FormatTraceLine(std::size_t capacity, const wchar_t* format, va_list args);

// Writes one such line to the debugger (OutputDebugStringW).
void TraceFormat(std::size_t capacity, const wchar_t* format, ...);

// Writes the text as it stands, for lines written in several pieces.
void TraceText(const wchar_t* text);

}  // namespace ph
