#include "pipeline/manifest_rules.h"

#include "pipeline/manifest_json.h"

#include <gtest/gtest.h>

#include <string>

#include "common/build_settings.h"

namespace ph {
namespace {

TEST(VendorAddresses, BothUseTheConfiguredServerOverHttps) {
  const std::wstring server = settings::kServerAddress;
  ASSERT_EQ(server.rfind(L"https://", 0), 0u);
  ASSERT_GT(server.size(), std::wstring(L"https://").size());
  EXPECT_EQ(ManifestAddress(), server + L"/pixelharbour_version.json");
  EXPECT_EQ(FallbackDownloadAddress(),
            server + L"/installer/pixelharbour-1.2.0.1-official-setup.exe");
}

struct ReadCase {
  const char* name;
  std::string body;
  ManifestOutcome outcome;
  std::string value;
};

class ReadDownloadUrlTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadDownloadUrlTest, ReadsTheFirstValueByteByByte) {
  const ReadCase& c = GetParam();
  const ManifestReading reading = ReadDownloadUrl(c.body);
  EXPECT_EQ(reading.outcome, c.outcome);
  EXPECT_EQ(reading.value, c.value);
}

const std::string kUrl = "https://h/installer/a.exe";

INSTANTIATE_TEST_SUITE_P(
    Bodies, ReadDownloadUrlTest,
    ::testing::Values(
        ReadCase{"valid", "{\"version\":\"1\",\"download_url\":\"" + kUrl + "\"}",
                 ManifestOutcome::kFound, kUrl},
        ReadCase{"blanks_and_tabs_after_colon", "{\"download_url\": \t \"" + kUrl + "\"}",
                 ManifestOutcome::kFound, kUrl},
        ReadCase{"blank_before_colon", "{\"download_url\" : \"" + kUrl + "\"}",
                 ManifestOutcome::kKeyNotFound, ""},
        ReadCase{"line_break_before_value", "{\"download_url\":\n\"" + kUrl + "\"}",
                 ManifestOutcome::kNoOpeningQuote, ""},
        ReadCase{"carriage_return_before_value", "{\"download_url\":\r\"x\"}",
                 ManifestOutcome::kNoOpeningQuote, ""},
        ReadCase{"null", "{\"download_url\": null}", ManifestOutcome::kNoOpeningQuote, ""},
        ReadCase{"number", "{\"download_url\": 12}", ManifestOutcome::kNoOpeningQuote, ""},
        ReadCase{"object", "{\"download_url\": {\"u\":\"x\"}}", ManifestOutcome::kNoOpeningQuote,
                 ""},
        ReadCase{"key_at_end", "{\"download_url\":", ManifestOutcome::kNoOpeningQuote, ""},
        ReadCase{"only_blanks_after_key", "\"download_url\":  \t", ManifestOutcome::kNoOpeningQuote,
                 ""},
        ReadCase{"empty_value", "{\"download_url\":\"\"}", ManifestOutcome::kFound, ""},
        ReadCase{"no_closing_quote", "{\"download_url\": \"https://h/a.exe}",
                 ManifestOutcome::kNoClosingQuote, ""},
        ReadCase{"first_of_two_keys_wins",
                 "{\"mirror\":{\"download_url\":\"https://first/a\"},\"download_url\":\"https://second/b\"}",
                 ManifestOutcome::kFound, "https://first/a"},
        ReadCase{"escaped_slashes_kept", "{\"download_url\":\"https:\\/\\/h\\/a.exe\"}",
                 ManifestOutcome::kFound, "https:\\/\\/h\\/a.exe"},
        ReadCase{"escaped_quote_ends_value", "{\"download_url\":\"https://h/a\\\"b.exe\"}",
                 ManifestOutcome::kFound, "https://h/a\\"},
        ReadCase{"html_404_page", "<html><body><h1>404 Not Found</h1></body></html>",
                 ManifestOutcome::kKeyNotFound, ""},
        ReadCase{"empty_body", "", ManifestOutcome::kKeyNotFound, ""},
        ReadCase{"nul_bytes_before_key", std::string("\0\0{\"download_url\":\"x\"}", 22),
                 ManifestOutcome::kFound, "x"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WidenCase {
  std::string bytes;
  std::wstring wide;
};

TEST(WidenAddressBytes, KeepsAsciiAndPercentEncodesHighBytesInUpperCase) {
  const WidenCase cases[] = {
      {"https://h/a.exe?x=1#f", L"https://h/a.exe?x=1#f"},
      {"", L""},
      {"https://h/\xE5\x83\x8F.exe", L"https://h/%E5%83%8F.exe"},
      {"\x80\xFF\x7F", L"%80%FF\x7F"},
      {"%41", L"%41"},  // an existing escape is left as it is
  };
  for (const WidenCase& c : cases) EXPECT_EQ(WidenAddressBytes(c.bytes), c.wide) << c.bytes;
}

TEST(BoundedBody, HoldsExactlyTheLimitAndRefusesOneByteMore) {
  BoundedBody body(10);
  EXPECT_TRUE(body.Append("12345", 5));
  EXPECT_TRUE(body.Append("67890", 5));
  EXPECT_FALSE(body.too_large());
  EXPECT_EQ(body.bytes(), "1234567890");
  EXPECT_FALSE(body.Append("x", 1));
  EXPECT_TRUE(body.too_large());
  EXPECT_EQ(body.bytes().size(), 10u);
  EXPECT_FALSE(body.Append("", 0));  // stays refused
}

TEST(BoundedBody, TheManifestLimitIsOneMebibyte) {
  BoundedBody body;
  const std::string block(4095, 'a');
  std::size_t total = 0;
  while (body.Append(block.data(), block.size())) total += block.size();
  EXPECT_TRUE(body.too_large());
  EXPECT_LE(total, kMaxManifestBytes);
  EXPECT_GT(total + block.size(), kMaxManifestBytes);
  EXPECT_EQ(kMaxManifestBytes, 1048576u);
}

TEST(ReadDownloadUrl, FindsAKeySplitAcrossReadBlocks) {
  // The worker appends 4095-byte reads; the key may straddle two of them.
  std::string body(4090, ' ');
  body += "{\"download_url\": \"" + kUrl + "\"}";
  BoundedBody accumulated;
  for (std::size_t at = 0; at < body.size(); at += 4095) {
    const std::size_t n = std::min<std::size_t>(4095, body.size() - at);
    ASSERT_TRUE(accumulated.Append(body.data() + at, n));
  }
  const ManifestReading reading = ReadDownloadUrl(accumulated.bytes());
  EXPECT_EQ(reading.outcome, ManifestOutcome::kFound);
  EXPECT_EQ(reading.value, kUrl);
}

TEST(ReadSha256Member, ReadsTheTopLevelMemberByJsonRulesAndCallsAnythingElseMalformed) {
  const std::string lower(64, 'a');
  const std::string digits = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
  const std::string url = R"("download_url": "https://h/a.exe")";
  using P = DigestProblem;
  const struct {
    const char* name;
    std::string body;
    DigestMember member;
    DigestProblem problem;
  } cases[] = {
      {"no member", "{" + url + "}", DigestMember::kAbsent, P::kNone},
      {"plain", R"({"sha256": ")" + lower + R"("})", DigestMember::kFound, P::kNone},
      {"no blanks", R"({"sha256":")" + lower + R"("})", DigestMember::kFound, P::kNone},
      {"blank before colon", R"({"sha256" : ")" + lower + R"("})", DigestMember::kFound, P::kNone},
      {"tab before colon", "{\"sha256\"\t:\"" + lower + "\"}", DigestMember::kFound, P::kNone},
      {"pretty-printed", "{\r\n  " + url + ",\r\n  \"sha256\" :\n    \"" + digits + "\"\r\n}\r\n",
       DigestMember::kFound, P::kNone},
      {"mixed case digits", "{\"sha256\":\"" + digits + "\"}", DigestMember::kFound, P::kNone},
      {"escaped key", R"({"sha\u0032\u0035\u0036": ")" + lower + R"("})", DigestMember::kFound,
       P::kNone},
      {"escaped digits", R"({"sha256": "\u0061)" + lower.substr(1) + R"("})", DigestMember::kFound,
       P::kNone},
      {"byte order mark", "\xEF\xBB\xBF{\"sha256\": \"" + lower + "\"}", DigestMember::kFound,
       P::kNone},
      {"after other members", "{\"v\": [1, 2.5e3, true, null, {\"k\": \"\\\"\"}], " + url +
       ", \"sha256\": \"" + lower + "\"}", DigestMember::kFound, P::kNone},
      {"other key with the name inside", R"({"sha2566": "x", "xsha256": 1})", DigestMember::kAbsent,
       P::kNone},
      {"name only as a value", R"({"note": "sha256"})", DigestMember::kAbsent, P::kNone},
      {"nested", R"({"files": {"sha256": ")" + lower + R"("}})", DigestMember::kMalformed,
       P::kNested},
      {"nested in an array", R"({"files": [{"sha256": ")" + lower + R"("}]})",
       DigestMember::kMalformed, P::kNested},
      {"top level and nested", R"({"sha256": ")" + lower + R"(", "m": {"sha256": ")" + lower +
       R"("}})", DigestMember::kMalformed, P::kNested},
      {"duplicated", R"({"sha256": ")" + lower + R"(", "sha256": ")" + lower + R"("})",
       DigestMember::kMalformed, P::kDuplicated},
      {"duplicated by an escape", R"({"sha256": ")" + lower + R"(", "sha\u0032\u0035\u0036": ")" +
       lower + R"("})", DigestMember::kMalformed, P::kDuplicated},
      {"number", R"({"sha256": 1234})", DigestMember::kMalformed, P::kNotHexDigits},
      {"null", R"({"sha256": null})", DigestMember::kMalformed, P::kNotHexDigits},
      {"array", R"({"sha256": [")" + lower + R"("]})", DigestMember::kMalformed, P::kNotHexDigits},
      {"empty", R"({"sha256": ""})", DigestMember::kMalformed, P::kNotHexDigits},
      {"63 digits", R"({"sha256": ")" + lower.substr(1) + R"("})", DigestMember::kMalformed,
       P::kNotHexDigits},
      {"65 digits", R"({"sha256": ")" + lower + R"(a"})", DigestMember::kMalformed,
       P::kNotHexDigits},
      {"not hex", R"({"sha256": ")" + lower.substr(1) + R"(g"})", DigestMember::kMalformed,
       P::kNotHexDigits},
      {"leading blank in the value", R"({"sha256": " )" + lower.substr(1) + R"("})",
       DigestMember::kMalformed, P::kNotHexDigits},
      {"unterminated", R"({"sha256": ")" + lower, DigestMember::kMalformed, P::kUnreadable},
      {"key at end", R"({"sha256":)", DigestMember::kMalformed, P::kUnreadable},
      {"trailing text", R"({"sha256": ")" + lower + R"("} x)", DigestMember::kMalformed,
       P::kUnreadable},
      {"invalid, escaped key", R"({"sha\u0032\u0035\u0036": ")" + lower + R"(" )",
       DigestMember::kMalformed, P::kUnreadable},
      {"invalid, no name", "{\"download_url\":\"https://h/a.exe\"", DigestMember::kAbsent,
       P::kNone},
      {"html page", "<html>404</html>", DigestMember::kAbsent, P::kNone},
      {"top-level array", R"([{"sha256": ")" + lower + R"("}])", DigestMember::kMalformed,
       P::kUnreadable},
      {"raw line break in a string", "{\"sha256\": \"a\nb\"}", DigestMember::kMalformed,
       P::kUnreadable},
      {"too deep", std::string(100, '[') + std::string(100, ']') + R"({"sha256":1})",
       DigestMember::kMalformed, P::kUnreadable},
  };
  for (const auto& c : cases) {
    const DigestReading reading = ReadSha256Member(c.body);
    EXPECT_EQ(reading.member, c.member) << c.name;
    EXPECT_EQ(reading.problem, c.problem) << c.name;
  }

  const DigestReading reading = ReadSha256Member(R"({"sha256": ")" + digits + R"("})");
  EXPECT_EQ(reading.digest[0], 0x00);
  EXPECT_EQ(reading.digest[1], 0x11);
  EXPECT_EQ(reading.digest[15], 0xff);
  EXPECT_EQ(reading.digest[16], 0xff);
  EXPECT_EQ(reading.digest[31], 0x00);
  EXPECT_EQ(DigestHex(reading.digest),
            L"00112233445566778899aabbccddeeffffeeddccbbaa99887766554433221100");
}

}  // namespace
}  // namespace ph

namespace ph {
namespace {

TEST(FindJsonMembers, DecodesEscapesAndSkipsEveryKindOfValue) {
  const JsonMembers found = FindJsonMembers(
      "{\"a\": {\"k\": [1, -0.5E+2, false, {}, []]}, \"k\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t"
      "\\u00e9\\ud83d\\ude00\"}",
      "k");
  EXPECT_TRUE(found.readable);
  EXPECT_EQ(found.topLevel, 1u);
  EXPECT_EQ(found.nested, 1u);
  EXPECT_EQ(found.kind, JsonKind::kString);
  EXPECT_EQ(found.text, "x\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(FindJsonMembers, RefusesWhatJsonDoesNotAllow) {
  for (const char* body : {"", "{", "{}x", "{\"a\" 1}", "{\"a\":01}", "{\"a\":1,}", "{'a':1}",
                           "{\"a\":tru}", "{\"a\":\"\\x\"}", "{\"a\":\"\\u12\"}", "{\"a\":-}",
                           "{\"a\":1.}", "{\"a\":1e}", "[1]"}) {
    EXPECT_FALSE(FindJsonMembers(body, "a").readable) << body;
  }
  const std::string deepest = "{\"a\":" + std::string(kMaxJsonDepth - 1, '[') +
                              std::string(kMaxJsonDepth - 1, ']') + "}";
  EXPECT_TRUE(FindJsonMembers(deepest, "a").readable);
  const std::string deeper = "{\"a\":" + std::string(kMaxJsonDepth + 1, '[') +
                             std::string(kMaxJsonDepth + 1, ']') + "}";
  EXPECT_FALSE(FindJsonMembers(deeper, "a").readable);
}

}  // namespace
}  // namespace ph

namespace ph {
namespace {

}  // namespace
}  // namespace ph
