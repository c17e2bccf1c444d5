// What the full-setup simulator does once started. The stub starts it with fixed parameters,
// so tests steer it through a small key=value file instead of its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fullsetup {

struct SimConfig {
  // WM_INSTALL_PROGRESS values, posted in this order; the stub's download used 0 to 50.
  std::vector<int> progress{55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
  int interval_ms = 150;       // pause before each post
  bool finish = true;          // post WM_INSTALL_FINISHED after the last value
  int find_timeout_ms = 10000; // how long to look for the wizard window
  int wait_ms = 600000;        // how long to wait for the finished page's answer
};

struct ConfigError {
  int line;          // 1-based line of the file
  std::string text;  // the line as written
};

struct ParsedConfig {
  SimConfig config;
  std::vector<ConfigError> errors;  // lines that were ignored; the rest still applies
};

// Lines "key = value"; blank lines and lines starting with '#' are skipped. Keys: progress
// (integers separated by blanks or commas, may be empty), interval_ms, find_timeout_ms,
// wait_ms (non-negative integers) and finish (true/false).
ParsedConfig ParseSimConfig(std::string_view text);

}  // namespace fullsetup
