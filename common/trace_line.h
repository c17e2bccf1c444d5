#pragma once
#include <cstddef>
#include <string>

namespace ph {

// A trace line as it stands in a message buffer of `capacity` wide characters including the
// terminating null: a longer line keeps its first characters and still ends in a line feed, so
// lines never run together in the debugger's output.
std::wstring FitTraceLine(std::wstring line, std::size_t capacity);

}  // namespace ph
