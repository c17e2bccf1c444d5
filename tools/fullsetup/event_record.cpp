#include "event_record.h"

#include <cstdio>

namespace fullsetup {

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

EventRecord::EventRecord(std::string_view event) {
  body_ = "{\"event\":" + JsonQuote(event);
}

void EventRecord::Key(std::string_view key) {
  body_ += ',';
  body_ += JsonQuote(key);
  body_ += ':';
}

EventRecord& EventRecord::Text(std::string_view key, std::string_view text) {
  Key(key);
  body_ += JsonQuote(text);
  return *this;
}

EventRecord& EventRecord::Number(std::string_view key, long long number) {
  Key(key);
  body_ += std::to_string(number);
  return *this;
}

EventRecord& EventRecord::Flag(std::string_view key, bool flag) {
  Key(key);
  body_ += flag ? "true" : "false";
  return *this;
}

std::string EventRecord::Line() const { return body_ + "}\n"; }

}  // namespace fullsetup
