/*
 * Builds a JSON object by appending to one string: the constructor opens it with the event name,
 * each setter adds a comma, a quoted key and a value, and Line closes it. Keys are not checked for
 * duplicates.
 */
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
        // The unsigned copy matters here: where char is signed, a UTF-8 byte such as 0xe5 would be
        // negative and pass for a control character.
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
  m_body = "{\"event\":" + JsonQuote(event);
}

void EventRecord::Key(std::string_view key) {
  m_body += ',';
  m_body += JsonQuote(key);
  m_body += ':';
}

EventRecord& EventRecord::Text(std::string_view key, std::string_view text) {
  Key(key);
  m_body += JsonQuote(text);
  return *this;
}

EventRecord& EventRecord::Number(std::string_view key, long long number) {
  Key(key);
  m_body += std::to_string(number);
  return *this;
}

EventRecord& EventRecord::Flag(std::string_view key, bool flag) {
  Key(key);
  m_body += flag ? "true" : "false";
  return *this;
}

// The brace goes on a copy, so fields can still be added after a call.
std::string EventRecord::Line() const { return m_body + "}\n"; }

}  // namespace fullsetup
