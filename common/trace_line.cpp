/*
 * Cuts an overlong line to capacity minus one characters and overwrites the last with a line feed:
 * capacity 5 turns "abcdef" into "abc" plus the line feed.
 */
#include "common/trace_line.h"

namespace ph {

std::wstring FitTraceLine(std::wstring line, std::size_t capacity) {
  if (capacity < 2) return std::wstring();
  const std::size_t most = capacity - 1;
  if (line.size() > most) {
    line.resize(most);
    line.back() = L'\n';
  }
  return line;
}

}  // namespace ph
