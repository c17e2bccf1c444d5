#include "pipeline/transfer_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ph {
namespace {

TEST(CacheFolderFor, AppendsTheVendorAndProductFoldersWithTrailingSeparator) {
  EXPECT_EQ(CacheFolderFor(L"C:\\Users\\a b\\AppData\\Roaming"),
            L"C:\\Users\\a b\\AppData\\Roaming\\Northquarry\\Pixelharbour\\");
}

TEST(FolderChain, CallsEveryPrefixBeforeASeparatorThenTheWholeString) {
  const struct {
    std::wstring folder;
    std::vector<std::wstring> chain;
  } cases[] = {
      {L"C:\\U\\Northquarry\\Pixelharbour\\",
       {L"C:", L"C:\\U", L"C:\\U\\Northquarry", L"C:\\U\\Northquarry\\Pixelharbour",
        L"C:\\U\\Northquarry\\Pixelharbour\\"}},
      {L"\\\\srv\\share\\P\\",
       {L"", L"\\", L"\\\\srv", L"\\\\srv\\share", L"\\\\srv\\share\\P", L"\\\\srv\\share\\P\\"}},
      {L"C:/a/b\\", {L"C:", L"C:/a", L"C:/a/b", L"C:/a/b\\"}},
      {L"plain", {L"plain"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderChain(c.folder), c.chain) << c.folder;
}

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

TEST(IsTransferComplete, NeedsAClearTransferAndTheAnnouncedSize) {
  const struct {
    bool ok;
    std::uint32_t remote;
    std::uint64_t received;
    bool complete;
  } cases[] = {
      {true, 100, 100, true},  {true, 100, 99, false}, {true, 100, 101, false},
      {true, 0, 12345, true},  {true, 0, 0, true},     {false, 100, 100, false},
      {false, 0, 5, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTransferComplete(c.ok, c.remote, c.received), c.complete)
        << c.ok << " " << c.remote << " " << c.received;
  }
}

TEST(MatchesRemoteSize, ComparesAll64BitsAndNeedsAnAnnouncedSize) {
  EXPECT_TRUE(MatchesRemoteSize(1000, 1000));
  EXPECT_FALSE(MatchesRemoteSize(999, 1000));
  EXPECT_FALSE(MatchesRemoteSize(1001, 1000));
  EXPECT_FALSE(MatchesRemoteSize((std::uint64_t{1} << 32) + 1000, 1000));
  EXPECT_FALSE(MatchesRemoteSize(0, 0));
}

TEST(WithoutLongPathPrefix, TurnsFinalPathsIntoPlainOnes) {
  EXPECT_EQ(WithoutLongPathPrefix(L"\\\\?\\C:\\Users\\a"), L"C:\\Users\\a");
  EXPECT_EQ(WithoutLongPathPrefix(L"\\\\?\\UNC\\srv\\share\\a"), L"\\\\srv\\share\\a");
  EXPECT_EQ(WithoutLongPathPrefix(L"C:\\a"), L"C:\\a");
  EXPECT_EQ(WithoutLongPathPrefix(L""), L"");
}

TEST(IsDirectlyInside, AcceptsOnlyAnEntryOfTheFolderItself) {
  const std::wstring cache = L"C:\\Users\\a b\\AppData\\Roaming\\Northquarry\\Pixelharbour";
  const struct {
    std::wstring folder, entry;
    bool inside;
  } cases[] = {
      {cache, cache + L"\\setup.exe", true},
      {cache + L"\\", L"\\\\?\\" + cache + L"\\setup.exe", true},
      {cache, L"c:\\users\\A B\\appdata\\roaming\\NORTHQUARRY\\pixelharbour\\Setup.EXE", true},
      {L"\\\\?\\UNC\\srv\\home\\P", L"\\\\srv\\home\\P\\setup.exe", true},
      // A link that leads elsewhere shows as another final path.
      {cache, L"C:\\Windows\\System32\\drivers\\etc\\hosts", false},
      {cache, L"D:\\outside\\setup.exe", false},
      {cache, cache + L"\\sub\\setup.exe", false},
      {cache, cache, false},
      {cache, cache + L"\\", false},
      {cache, cache + L"x\\setup.exe", false},  // a sibling whose name starts alike
      {cache, L"C:\\Users\\a b\\AppData\\Roaming\\Northquarry\\setup.exe", false},
      {L"", L"\\setup.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDirectlyInside(c.folder, c.entry), c.inside) << c.folder << " | " << c.entry;
  }
}

TEST(IsSamePath, IgnoresCaseTheTrailingSeparatorAndThePrefix) {
  EXPECT_TRUE(IsSamePath(L"C:\\Windows\\Temp\\", L"\\\\?\\c:\\windows\\temp"));
  EXPECT_FALSE(IsSamePath(L"C:\\Windows\\Temp", L"C:\\Windows\\Temp2"));
  EXPECT_FALSE(IsSamePath(L"C:\\Windows\\Temp", L"D:\\Windows\\Temp"));
}

TEST(IsLaunchFolderName, TakesOnlyThePrefixAndABracedGuid) {
  const struct {
    std::wstring name;
    bool ours;
  } cases[] = {
      {L"Pixelharbour-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", true},
      {L"Pixelharbour-{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", true},
      {L"Pixelharbour-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F}", false},
      {L"Pixelharbour-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG}", false},
      {L"Pixelharbour-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", false},
      {L"Pixelharbour-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}x", false},
      {L"pixelharbour-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", false},
      {L"Other-{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLaunchFolderName(c.name), c.ours) << c.name;
}

TEST(RetryPauseMs, WaitsOneTwoAndFourSecondsBeforeTheThreeRetries) {
  const struct {
    int attempt;
    std::uint32_t pause;
  } cases[] = {{0, 0}, {1, 0}, {2, 1000}, {3, 2000}, {4, 4000}, {5, 0}};
  for (const auto& c : cases) EXPECT_EQ(RetryPauseMs(c.attempt), c.pause) << c.attempt;
  EXPECT_EQ(kTransferAttempts, 4);
}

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
  const auto big = ParseContentRange("bytes 0-1099511627775/1099511627776");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->total, 1099511627776u);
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
    std::uint64_t offset;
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

TEST(ResumeHeaders, AskForTheRestWithTheValidator) {
  EXPECT_EQ(ResumeHeaders(0, L"\"x\""), L"");
  EXPECT_EQ(ResumeHeaders(1048576, L"\"abc\""),
            L"Range: bytes=1048576-\r\nIf-Range: \"abc\"\r\n");
  EXPECT_EQ(ResumeHeaders(5000000000, L"Fri, 01 Jan 2027 17:30:37 GMT"),
            L"Range: bytes=5000000000-\r\nIf-Range: Fri, 01 Jan 2027 17:30:37 GMT\r\n");
}

TEST(ResumeOffset, GoesOnFromTheCachedBytesOnlyWhenTheRecordSpeaksForThem) {
  const std::wstring url = L"https://h/dl/setup.exe";
  const PartialDownload record{url, L"\"v1\"", 9000};
  const struct {
    const char* name;
    std::optional<PartialDownload> record;
    std::wstring address;
    std::uint64_t announced;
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

TEST(CanResume, NeedsAValidatorATotalAndBytesLeft) {
  EXPECT_TRUE(CanResume(L"\"v\"", 9000, 3000));
  EXPECT_FALSE(CanResume(L"", 9000, 3000));
  EXPECT_FALSE(CanResume(L"\"v\"", 0, 3000));
  EXPECT_FALSE(CanResume(L"\"v\"", 9000, 0));
  EXPECT_FALSE(CanResume(L"\"v\"", 9000, 9000));
}

TEST(BytesPostDue, AtMostFourTimesASecond) {
  EXPECT_TRUE(BytesPostDue(0, std::nullopt));
  EXPECT_FALSE(BytesPostDue(1249, 1000));
  EXPECT_TRUE(BytesPostDue(1250, 1000));
  EXPECT_TRUE(BytesPostDue(5000, 1000));
}

TEST(KiB, CountsWholeKiBHeldTo32Bits) {
  EXPECT_EQ(KiB(0), 0u);
  EXPECT_EQ(KiB(1023), 0u);
  EXPECT_EQ(KiB(1024), 1u);
  EXPECT_EQ(KiB(1073741824), 1048576u);
  EXPECT_EQ(KiB(0xFFFFFFFFull * 1024 + 5000), 0xFFFFFFFFu);
  EXPECT_EQ(KiB(~0ull), 0xFFFFFFFFu);
}

TEST(ResolveAddress, ResolvesLocationAgainstTheCurrentAddress) {
  const std::wstring base = L"https://Host:8443/installer/a/setup.exe?v=1#top";
  const struct {
    std::wstring reference, resolved;
  } cases[] = {
      {L"https://other/x.exe", L"https://other/x.exe"},
      {L"HTTP://Other:80/x.exe#f", L"http://other:80/x.exe"},
      {L"//cdn.example/y.exe", L"https://cdn.example/y.exe"},
      {L"/abs/z.exe", L"https://host:8443/abs/z.exe"},
      {L"z.exe", L"https://host:8443/installer/a/z.exe"},
      {L"../b/z.exe?q=2", L"https://host:8443/installer/b/z.exe?q=2"},
      {L"./z.exe", L"https://host:8443/installer/a/z.exe"},
      {L"../../../../z.exe", L"https://host:8443/z.exe"},
      {L"?v=2", L"https://host:8443/installer/a/setup.exe?v=2"},
      {L"", L"https://host:8443/installer/a/setup.exe?v=1"},
      {L"/a/./b/../c", L"https://host:8443/a/c"},
      {L"ftp://h/x.exe", L""},
      {L"file:///C:/x.exe", L""},
      {L"https://", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveAddress(base, c.reference), c.resolved) << c.reference;
  EXPECT_EQ(ResolveAddress(L"https://h", L"x.exe"), L"https://h/x.exe");
  EXPECT_EQ(ResolveAddress(L"not an address", L"/x.exe"), L"");
}

std::vector<std::wstring> Chain(int length) {
  std::vector<std::wstring> visited;
  for (int i = 0; i < length; ++i) visited.push_back(L"https://h/hop" + std::to_wstring(i));
  return visited;
}

TEST(NextRedirect, FollowsTenAtMostNeverDowngradesAndStopsALoop) {
  const struct {
    std::vector<std::wstring> visited;
    std::wstring location;
    RedirectVerdict verdict;
    std::wstring next;
  } cases[] = {
      {Chain(1), L"/hop1", RedirectVerdict::kFollow, L"https://h/hop1"},
      {Chain(1), L"hop1", RedirectVerdict::kFollow, L"https://h/hop1"},
      // The tenth redirect is followed, the eleventh is not.
      {Chain(10), L"/hop10", RedirectVerdict::kFollow, L"https://h/hop10"},
      {Chain(11), L"/hop11", RedirectVerdict::kTooMany, L""},
      {Chain(1), L"http://h/hop1", RedirectVerdict::kDowngrade, L""},
      {Chain(1), L"HTTP://h/hop1", RedirectVerdict::kDowngrade, L""},
      {{L"http://h/a"}, L"https://h/b", RedirectVerdict::kFollow, L"https://h/b"},
      {{L"http://h/a"}, L"http://h/b", RedirectVerdict::kFollow, L"http://h/b"},
      {Chain(1), L"/hop0", RedirectVerdict::kLoop, L""},
      {Chain(1), L"https://H/hop0#x", RedirectVerdict::kLoop, L""},
      {Chain(3), L"/hop1", RedirectVerdict::kLoop, L""},
      {Chain(1), L"", RedirectVerdict::kBadLocation, L""},
      {Chain(1), L"ftp://h/x", RedirectVerdict::kBadLocation, L""},
      {{}, L"/x", RedirectVerdict::kBadLocation, L""},
  };
  for (const auto& c : cases) {
    const RedirectStep step = NextRedirect(c.visited, c.location);
    EXPECT_EQ(step.verdict, c.verdict) << c.location << " after " << c.visited.size();
    EXPECT_EQ(step.next, c.next) << c.location;
  }
}

TEST(IsRedirectStatus, IsTheStatusesThatCarryALocation) {
  for (const unsigned status : {301u, 302u, 303u, 307u, 308u}) EXPECT_TRUE(IsRedirectStatus(status));
  for (const unsigned status : {200u, 206u, 300u, 304u, 305u, 306u, 404u}) {
    EXPECT_FALSE(IsRedirectStatus(status)) << status;
  }
}

}  // namespace
}  // namespace ph
