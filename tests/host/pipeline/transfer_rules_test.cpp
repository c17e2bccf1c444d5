/*
 * Pins down the decision rules behind a resumable download: progress, size limits, what an HTTP
 * answer means and when bytes already on disk may be continued. The tests pass plain values
 * straight to the rules, mostly from tables, so they need no server or file. Read together, the
 * rules follow one transfer: ResumeOffset picks the starting point, ResumeHeaders asks for the
 * rest, PlanAnswer decides what to do with the reply, and the size checks judge the body. No test
 * shares state with another, so they can run in any order.
 */
#include "pipeline/transfer_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/messages.h"

namespace ph {
namespace {

// The download fills the first 50 percent, and fractions are dropped: 99 of 100 gives 99 * 50 /
// 100 = 49.5, so 49. An unknown size (remote 0) gives 0 and must not be divided by. The two large
// rows need a product wider than 32 bits, since 4294967295 * 50 does not fit.
TEST(DownloadPercent, IsTheReceivedShareOfFiftyTruncated) {
  const struct {
    std::uint32_t received, remote;
    int percent;
  } cases[] = {
      {0, 100, 0},         {1, 100, 0},        {2, 100, 1},
      {99, 100, 49},       {100, 100, 50},     {4096, 0, 0},
      {8192, 4096, 50},    {4097, 4096, 50},   {4096, 1048576, 0},
      {4294967295u, 4294967295u, 50},          {2147483648u, 4294967295u, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadPercent(c.received, c.remote), c.percent) << c.received << "/" << c.remote;
  }
}

TEST(DownloadPercent, StaysWithinTheFirstHalfWhenMoreArrivesThanAnnounced) {
  // The worker ends such a transfer, but the rule holds on its own: never above 50, never an
  // integer overflow (a 50 MiB body after an announced byte once gave "-2147483648%").
  const struct {
    // Wider than remote on purpose: 2^40 or 2^33 cut to 32 bits would be 0 and show 0 percent
    // instead of 50. For 2^64 - 1 the product with 50 does not fit even 64 bits.
    std::uint64_t received;
    std::uint32_t remote;
    int percent;
  } cases[] = {
      {4096, 1, 50},
      {52428800, 1, 50},
      {std::uint64_t{1} << 40, 1, 50},
      {~std::uint64_t{0}, 1, 50},
      {5000, 4999, 50},
      {std::uint64_t{1} << 33, 4294967295u, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadPercent(c.received, c.remote), c.percent) << c.received << "/" << c.remote;
  }
}

// The question is put before a block is taken, so it weighs received plus block against the
// announced size, and an exact fit is allowed: 4096 + 4095 fills 8191, 4096 + 4096 goes one past
// it. In 32 bits 4294967295 + 1 would wrap to 0 and seem to fit, so the sum has to be 64-bit.
TEST(ExceedsAnnouncedSize, StopsBeforeTheBlockThatGoesPastTheAnnouncedSize) {
  const struct {
    std::uint64_t received;
    std::uint32_t block, remote;
    bool exceeds;
  } cases[] = {
      {0, 1, 1, false},          {0, 4096, 1, true},         {0, 4096, 4096, false},
      {4096, 4096, 8191, true},  {4096, 4095, 8191, false},  {4294967295u, 1, 4294967295u, true},
      {4294967295u, 0, 4294967295u, false},
      {0, 4096, 0, false},  // nothing announced: no limit
      {std::uint64_t{1} << 40, 4096, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExceedsAnnouncedSize(c.received, c.block, c.remote), c.exceeds)
        << c.received << "+" << c.block << " vs " << c.remote;
  }
}

// Completeness is exact equality, so one byte too many fails just as one too few does. With
// nothing announced there is nothing to compare, and any count passes, even 0. The announced size
// comes first here, unlike in the other size rules; swapped arguments would still compile.
TEST(IsTransferComplete, NeedsTheAnnouncedSize) {
  const struct {
    std::uint32_t remote;
    std::uint64_t received;
    bool complete;
  } cases[] = {
      {100, 100, true}, {100, 99, false}, {100, 101, false}, {0, 12345, true}, {0, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTransferComplete(c.remote, c.received), c.complete)
        << c.remote << " " << c.received;
  }
}

// Stricter than IsTransferComplete: a size of 0 matches nothing, not even 0 bytes. The low 32 bits
// of 2^32 + 1000 are exactly 1000, so a comparison narrowed to 32 bits would accept that row.
TEST(MatchesRemoteSize, ComparesAll64BitsAndNeedsAnAnnouncedSize) {
  EXPECT_TRUE(MatchesRemoteSize(1000, 1000));
  EXPECT_FALSE(MatchesRemoteSize(999, 1000));
  EXPECT_FALSE(MatchesRemoteSize(1001, 1000));
  EXPECT_FALSE(MatchesRemoteSize((std::uint64_t{1} << 32) + 1000, 1000));
  EXPECT_FALSE(MatchesRemoteSize(0, 0));
}

// A 200 is the whole file even when a range was asked for, because a server may ignore the range;
// a 206 makes sense only as the reply to one. 408, 429 and 500 to 599 may pass with time, while
// 499 and 600 mark the edges of that span. A 204 is final although it is a success, as it brings
// no body.
TEST(ClassifyAnswer, TakesTheWholeFileAPartAskedForAndRetriesWhatMayPass) {
  const struct {
    unsigned status;
    bool rangeAsked;
    AnswerClass expected;
  } cases[] = {
      {200, false, AnswerClass::kWhole},     {200, true, AnswerClass::kWhole},
      {206, true, AnswerClass::kPartial},    {206, false, AnswerClass::kFinal},
      {408, false, AnswerClass::kTransient}, {429, true, AnswerClass::kTransient},
      {500, false, AnswerClass::kTransient}, {503, true, AnswerClass::kTransient},
      {599, false, AnswerClass::kTransient}, {404, false, AnswerClass::kFinal},
      {403, true, AnswerClass::kFinal},      {416, true, AnswerClass::kFinal},
      {204, false, AnswerClass::kFinal},     {301, false, AnswerClass::kFinal},
      {304, true, AnswerClass::kFinal},      {600, false, AnswerClass::kFinal},
      {0, false, AnswerClass::kFinal},       {499, false, AnswerClass::kFinal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyAnswer(c.status, c.rangeAsked), c.expected) << c.status << " " << c.rangeAsked;
  }
}

// The whole span 200 to 299 counts here, including the 204 that ClassifyAnswer calls final: this
// asks only whether the reply to a size query can be used, not whether it carries a file.
TEST(AnnouncesSize, OnlyA2xxSizeQueryAnnouncesOne) {
  for (unsigned status : {200u, 204u, 206u, 299u}) EXPECT_TRUE(AnnouncesSize(status)) << status;
  for (unsigned status : {0u, 199u, 301u, 404u, 500u}) EXPECT_FALSE(AnnouncesSize(status)) << status;
}

TEST(ParseContentRange, ReadsFirstLastAndTotalAndRefusesAnythingElse) {
  const auto range = ParseContentRange("bytes 1048576-3145727/3145728");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 1048576u);
  EXPECT_EQ(range->last, 3145727u);
  EXPECT_EQ(range->total, 3145728u);
  // A total of 2^40 does not fit 32 bits, so the fields must be parsed and kept as 64-bit values.
  const auto big = ParseContentRange("bytes 0-1099511627775/1099511627776");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->total, 1099511627776u);
  // Positions count from 0 and the last one is included, so last must stay below total: 0-99/100
  // would be the longest valid range and 0-100/100 is refused. The other entries cover an unknown
  // size or total, a reversed range, another unit, stray spaces, a sign, hex digits, a capital
  // letter, and a total too large for 64 bits.
  for (const char* bad : {"", "bytes", "bytes */1000", "bytes 0-99/*", "bytes 10-9/100",
                          "bytes 0-100/100", "items 0-9/10", "bytes  0-9/10", "bytes 0-9/10 ",
                          "bytes -1-9/10", "bytes 0-9", "bytes 0/9-10", "bytes 0-9/99999999999999999999",
                          "Bytes 0-9/10", "bytes 0x1-9/10"}) {
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
  }
}

TEST(PlanAnswer, AppendsOnlyAPartThatGoesOnAtTheOffsetToTheEndOfTheSameTotal) {
  const std::optional<ContentRange> none;
  const auto part = [](std::uint64_t first, std::uint64_t last, std::uint64_t total) {
    return std::optional<ContentRange>(ContentRange{first, last, total});
  };
  const struct {
    const char* name;
    unsigned status;
    // Also tells whether a range was asked for: at 0 the request was for the whole file, so a 206
    // fails outright.
    std::uint64_t offset;
    // A part may be appended only if it starts at the offset, names the known total and ends at
    // its last byte: 4096-8999/9000 at offset 4096 does all three. Anything else would leave a
    // gap, a mixture of two files or a short file, so the plan is to begin again instead of
    // appending.
    std::optional<ContentRange> range;
    std::uint64_t total;
    AnswerPlan expected;
  } cases[] = {
      {"first answer", 200, 0, none, 0, AnswerPlan::kWriteFromStart},
      {"whole file again: start over", 200, 4096, none, 9000, AnswerPlan::kWriteFromStart},
      {"the part asked for", 206, 4096, part(4096, 8999, 9000), 9000, AnswerPlan::kAppend},
      {"part from elsewhere", 206, 4096, part(0, 8999, 9000), 9000, AnswerPlan::kRetryFromStart},
      {"part of another total", 206, 4096, part(4096, 9999, 10000), 9000,
       AnswerPlan::kRetryFromStart},
      {"part short of the end", 206, 4096, part(4096, 5000, 9000), 9000,
       AnswerPlan::kRetryFromStart},
      {"part without Content-Range", 206, 4096, none, 9000, AnswerPlan::kRetryFromStart},
      {"part with no total known", 206, 4096, part(4096, 8999, 9000), 0,
       AnswerPlan::kRetryFromStart},
      {"part never asked for", 206, 0, part(0, 8999, 9000), 9000, AnswerPlan::kFail},
      {"server error keeps the offset", 503, 4096, none, 9000, AnswerPlan::kRetry},
      {"too many requests", 429, 0, none, 0, AnswerPlan::kRetry},
      {"request time-out", 408, 4096, none, 9000, AnswerPlan::kRetry},
      {"not found", 404, 0, none, 0, AnswerPlan::kFail},
      {"forbidden on a resume", 403, 4096, none, 9000, AnswerPlan::kFail},
      {"range not satisfiable", 416, 4096, none, 9000, AnswerPlan::kFail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlanAnswer(c.status, c.offset, c.range, c.total), c.expected) << c.name;
  }
}

// If-Range needs a strong validator, so an ETag marked W/ or one without quotes gives way to the
// date. The lone quote mark is both first and last character, so checking the two ends is not
// enough without a check of the length. An empty result means no validator, which CanResume turns
// down.
TEST(ChooseValidator, TakesAStrongETagElseTheDate) {
  const std::wstring date = L"Fri, 01 Jan 2027 17:30:37 GMT";
  const struct {
    std::wstring etag;
    std::wstring lastModified;
    std::wstring expected;
  } cases[] = {
      {L"\"abc-1\"", date, L"\"abc-1\""},
      {L"\"abc-1\"", L"", L"\"abc-1\""},
      {L"W/\"abc-1\"", date, date},
      {L"W/\"abc-1\"", L"", L""},
      {L"", date, date},
      {L"unquoted", date, date},
      {L"\"", date, date},
      {L"", L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseValidator(c.etag, c.lastModified), c.expected) << c.etag;
}

// At offset 0 no header is sent, which makes it a plain request for the whole file. Otherwise the
// range is left open to run to the end, and If-Range makes the server send the whole file with a
// 200 if it has changed, which PlanAnswer writes from the start. Each header ends in its own line
// break.
TEST(ResumeHeaders, AskForTheRestWithTheValidator) {
  EXPECT_EQ(ResumeHeaders(0, L"\"x\""), L"");
  EXPECT_EQ(ResumeHeaders(1048576, L"\"abc\""),
            L"Range: bytes=1048576-\r\nIf-Range: \"abc\"\r\n");
  EXPECT_EQ(ResumeHeaders(5000000000, L"Fri, 01 Jan 2027 17:30:37 GMT"),
            L"Range: bytes=5000000000-\r\nIf-Range: Fri, 01 Jan 2027 17:30:37 GMT\r\n");
}

TEST(ResumeOffset, GoesOnFromTheCachedBytesOnlyWhenTheRecordSpeaksForThem) {
  const std::wstring url = L"https://h/dl/setup.exe";
  // Holds the address, the validator and the whole size, in that order; the last two rows blank
  // one of them each.
  const PartialDownload record{url, L"\"v1\"", 9000};
  const struct {
    const char* name;
    std::optional<PartialDownload> record;
    std::wstring address;
    // 0 means the server named no size this time, which does not count against the record; 9001
    // against the recorded 9000 does, since the file must have changed.
    std::uint64_t announced;
    // Must lie strictly between 0 and the recorded total. At 9000 or 9500 of 9000 no rest is left
    // to ask for, so the answer is 0: start over.
    std::uint64_t onDisk;
    std::uint64_t expected;
  } cases[] = {
      {"unfinished download", record, url, 9000, 3000, 3000},
      {"size not announced now", record, url, 0, 3000, 3000},
      {"nothing on disk", record, url, 9000, 0, 0},
      {"no record", std::nullopt, url, 9000, 3000, 0},
      {"another address", record, L"https://h/dl/other.exe", 9000, 3000, 0},
      {"another size announced", record, url, 9001, 3000, 0},
      {"as long as the whole", record, url, 9000, 9000, 0},
      {"longer than the whole", record, url, 9000, 9500, 0},
      {"no validator", PartialDownload{url, L"", 9000}, url, 9000, 3000, 0},
      {"no total", PartialDownload{url, L"\"v1\"", 0}, url, 0, 3000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResumeOffset(c.record, c.address, c.announced, c.onDisk), c.expected) << c.name;
  }
}

// The same conditions without the address: a validator, a known total, and a count above 0 but
// below that total.
TEST(CanResume, NeedsAValidatorATotalAndBytesLeft) {
  EXPECT_TRUE(CanResume(L"\"v\"", 9000, 3000));
  EXPECT_FALSE(CanResume(L"", 9000, 3000));
  EXPECT_FALSE(CanResume(L"\"v\"", 0, 3000));
  EXPECT_FALSE(CanResume(L"\"v\"", 9000, 0));
  EXPECT_FALSE(CanResume(L"\"v\"", 9000, 9000));
}

// Takes the time now and the time of the last post, in milliseconds. A quarter second is 250 ms,
// so after a post at 1000 the next is due at 1250, not at 1249. With no earlier post one is due at
// once, even at time 0.
TEST(BytesPostDue, AtMostFourTimesASecond) {
  EXPECT_TRUE(BytesPostDue(0, std::nullopt));
  EXPECT_FALSE(BytesPostDue(1249, 1000));
  EXPECT_TRUE(BytesPostDue(1250, 1000));
  EXPECT_TRUE(BytesPostDue(5000, 1000));
}

// Part of a KiB is dropped, and a count too large for 32 bits stays at the maximum instead of
// wrapping. The 5000 extra bytes add 4 whole KiB to 0xFFFFFFFF, which a plain cast would turn into
// 3.
TEST(KiB, CountsWholeKiBHeldTo32Bits) {
  EXPECT_EQ(KiB(0), 0u);
  EXPECT_EQ(KiB(1023), 0u);
  EXPECT_EQ(KiB(1024), 1u);
  EXPECT_EQ(KiB(1073741824), 1048576u);
  EXPECT_EQ(KiB(0xFFFFFFFFull * 1024 + 5000), 0xFFFFFFFFu);
  EXPECT_EQ(KiB(~0ull), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ph
