/*
 * Checks the config parser on in-memory text: which settings keep their defaults, what a
 * well-formed line overwrites, and that a rejected line is reported without changing the config.
 */
#include "sim_config.h"

#include <gtest/gtest.h>

namespace fullsetup {
namespace {

TEST(SimConfig, EmptyTextKeepsTheDefaults) {
  const ParsedConfig parsed = ParseSimConfig("");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.config.progress, SimConfig().progress);
  EXPECT_TRUE(parsed.config.finish);
}

TEST(SimConfig, ReadsEveryKey) {
  // The text mixes CRLF and LF endings, and its last line has none. 150 and -1 must come through,
  // so progress values are not held to 0 to 100.
  const ParsedConfig parsed = ParseSimConfig(
      "# a comment\r\n"
      "progress = 60, 150 -1\t7\r\n"
      "\n"
      "interval_ms=5\n"
      "finish = false\n"
      "find_timeout_ms = 0\n"
      "wait_ms = 2500");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(parsed.config.progress, (std::vector<int>{60, 150, -1, 7}));
  EXPECT_EQ(parsed.config.interval_ms, 5);
  EXPECT_FALSE(parsed.config.finish);
  EXPECT_EQ(parsed.config.find_timeout_ms, 0);
  EXPECT_EQ(parsed.config.wait_ms, 2500);
}

TEST(SimConfig, EmptyProgressListPostsNothing) {
  const ParsedConfig parsed = ParseSimConfig("progress =\n");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_TRUE(parsed.config.progress.empty());
}

TEST(SimConfig, BadLinesAreReportedAndChangeNothing) {
  struct Case {
    const char* line;
  } cases[] = {
      {"interval_ms = -3"},      {"interval_ms = 12ms"},  {"progress = 10, x, 20"},
      {"finish = maybe"},        {"colour = blue"},       {"no equals sign"},
      {"wait_ms = 99999999999"}, {"= 5"},
  };
  for (const Case& c : cases) {
    // The valid first line sets 7, not the default 150, so a bad interval_ms line that reset the
    // value would show. It also makes the bad line number 2.
    const ParsedConfig parsed = ParseSimConfig(std::string("interval_ms = 7\n") + c.line + "\n");
    // Ends the test on a wrong count, because errors[0] is read next.
    ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
    EXPECT_EQ(parsed.errors[0].line, 2) << c.line;
    EXPECT_EQ(parsed.errors[0].text, c.line);
    EXPECT_EQ(parsed.config.interval_ms, 7) << c.line;
    EXPECT_EQ(parsed.config.progress, SimConfig().progress) << c.line;
    EXPECT_TRUE(parsed.config.finish) << c.line;
  }
}

}  // namespace
}  // namespace fullsetup
