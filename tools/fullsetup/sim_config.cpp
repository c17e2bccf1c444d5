/*
 * Turns "key = value" lines into simulator settings. ParseSimConfig splits the text and hands each
 * trimmed pair to ApplyLine, which picks the parser for that key. A line that fails is reported
 * with its number and leaves its setting as it was, so one bad line does not stop the others.
 */
#include "sim_config.h"

#include <charconv>
#include <climits>

namespace fullsetup {
namespace {

std::string_view Trim(std::string_view s) {
  // The carriage return counts as blank so that files with CR LF line ends parse the same.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseInt(std::string_view s, int* out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, *out);
  // The whole text must be used up: "12ms" reads as 12 but stops early and is refused. *out may
  // already be changed by then, so callers pass a local.
  return ec == std::errc() && ptr == end;
}

bool ParseDuration(std::string_view s, int* out) {
  int value = 0;
  if (!ParseInt(s, &value) || value < 0) return false;
  *out = value;
  return true;
}

// Empty items are skipped, so "10, 20" gives 10 and 20, and an empty value is accepted as an empty
// list.
bool ParseList(std::string_view s, std::vector<int>* out) {
  std::vector<int> values;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t next = s.find_first_of(" \t,", pos);
    const std::string_view item = s.substr(pos, next == std::string_view::npos ? s.npos : next - pos);
    if (!item.empty()) {
      int value = 0;
      if (!ParseInt(item, &value)) return false;
      values.push_back(value);
    }
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  *out = std::move(values);
  return true;
}

bool ParseBool(std::string_view s, bool* out) {
  if (s == "true" || s == "1") { *out = true; return true; }
  if (s == "false" || s == "0") { *out = false; return true; }
  return false;
}

bool ApplyLine(std::string_view key, std::string_view value, SimConfig* config) {
  if (key == "progress") return ParseList(value, &config->progress);
  if (key == "interval_ms") return ParseDuration(value, &config->interval_ms);
  if (key == "find_timeout_ms") return ParseDuration(value, &config->find_timeout_ms);
  if (key == "wait_ms") return ParseDuration(value, &config->wait_ms);
  if (key == "finish") return ParseBool(value, &config->finish);
  return false;
}

}  // namespace

ParsedConfig ParseSimConfig(std::string_view text) {
  ParsedConfig result;
  int line_number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t eol = text.find('\n', pos);
    const std::string_view raw = text.substr(pos, eol == std::string_view::npos ? text.npos : eol - pos);
    ++line_number;
    const std::string_view line = Trim(raw);
    if (!line.empty() && line.front() != '#') {
      // The split is at the first equals sign; when a key appears twice, the later valid line
      // wins.
      const size_t eq = line.find('=');
      const bool ok = eq != std::string_view::npos &&
                      ApplyLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), &result.config);
      if (!ok) result.errors.push_back({line_number, std::string(line)});
    }
    if (eol == std::string_view::npos) break;
    // After a final line feed, pos equals the text size and one more pass sees an empty line,
    // which adds no error.
    pos = eol + 1;
  }
  return result;
}

}  // namespace fullsetup
