/*
 * Pins the exact text of event lines and of quoted strings, including field order and the closing
 * line feed.
 */
#include "event_record.h"

#include <gtest/gtest.h>

namespace fullsetup {
namespace {

TEST(EventRecord, BuildsOneJsonLine) {
  EXPECT_EQ(EventRecord("progress").Number("value", -1).Flag("posted", true).Line(),
            "{\"event\":\"progress\",\"value\":-1,\"posted\":true}\n");
  EXPECT_EQ(EventRecord("timeout").Line(), "{\"event\":\"timeout\"}\n");
}

// The path case ends in a backslash and a quote: each gets its own backslash, and the bare quote
// after them closes the literal.
TEST(EventRecord, QuotesTextSafely) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"/directory=\"C:\\Program Files\\Pixelharbour\\\"", "\"/directory=\\\"C:\\\\Program Files\\\\Pixelharbour\\\\\\\"\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"\xe5\x83\x8f\xe7\xb4\xa0", "\"\xe5\x83\x8f\xe7\xb4\xa0\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonQuote(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace fullsetup
