// One line of the simulator's event log: a flat JSON object, so that tests read it with any
// JSON parser. Values are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace fullsetup {

class EventRecord {
 public:
  explicit EventRecord(std::string_view event);
  EventRecord& Text(std::string_view key, std::string_view text);
  EventRecord& Number(std::string_view key, long long number);
  EventRecord& Flag(std::string_view key, bool flag);
  // The object followed by a line feed.
  std::string Line() const;

 private:
  void Key(std::string_view key);
  std::string m_body;
};

// The text as a JSON string literal, quotes included. Control characters are escaped; bytes
// from 0x80 up pass through (the caller hands over UTF-8).
std::string JsonQuote(std::string_view text);

}  // namespace fullsetup
