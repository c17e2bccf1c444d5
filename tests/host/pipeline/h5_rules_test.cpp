#include "pipeline/h5_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ph {
namespace {

TEST(IsPlainFileName, TakesOnlyAnOrdinaryFileOfAFolder) {
  const struct {
    std::wstring name;
    bool plain;
  } cases[] = {
      {L"pixelharbour-1.2.0.1-official-setup.exe", true},
      {L"setup v2 (x86).exe", true},
      {L"像素港湾安装.exe", true},
      {L".exe", true},
      {L"console.exe", true},
      {L"COM10.exe", true},
      {L"LPT0", true},
      {L"nul1.exe", true},
      {L"x.exe:evil.exe", false},  // an NTFS stream of x.exe
      {L"setup.exe?v=3", false},
      {L"a<b.exe", false},
      {L"a>b.exe", false},
      {L"a\"b.exe", false},
      {L"a|b.exe", false},
      {L"a*.exe", false},
      {L"tab\t.exe", false},
      {std::wstring(L"nul\0.exe", 8), false},
      {L"\x1f.exe", false},
      {L"NUL", false},
      {L"nul", false},
      {L"con.exe", false},
      {L"Con.tar.gz", false},
      {L"PRN.txt", false},
      {L"aux", false},
      {L"COM1", false},
      {L"com9.exe", false},
      {L"LPT1.exe", false},
      {L"lpt9", false},
      {L"COM\u00B9.exe", false},
      {L"LPT\u00B3", false},
      {L"nul .exe", false},
      {L"a.exe.", false},
      {L"a.exe ", false},
      {L"..", false},
      {L".", false},
      {L"", false},
      {std::wstring(196, L'a') + L".exe", true},  // 200 characters
      {std::wstring(197, L'a') + L".exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.size();
}

TEST(ReadSha256Member, TakesSixtyFourHexDigitsAndCallsAnythingElseMalformed) {
  const std::string lower(64, 'a');
  const std::string digits = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
  const struct {
    std::string body;
    DigestMember member;
  } cases[] = {
      {R"({"download_url": "https://h/a.exe"})", DigestMember::kAbsent},
      {R"({"sha256" : ")" + lower + R"("})", DigestMember::kAbsent},  // not the key
      {R"({"sha256": ")" + lower + R"("})", DigestMember::kFound},
      {"{\"sha256\":\t\"" + digits + "\"}", DigestMember::kFound},
      {R"({"sha256":")" + lower + R"("})", DigestMember::kFound},
      {R"({"sha256": ")" + lower.substr(1) + R"("})", DigestMember::kMalformed},
      {R"({"sha256": ")" + lower + R"(a"})", DigestMember::kMalformed},
      {R"({"sha256": ")" + lower.substr(1) + R"(g"})", DigestMember::kMalformed},
      {R"({"sha256": " )" + lower.substr(1) + R"("})", DigestMember::kMalformed},
      {R"({"sha256": ")" + lower, DigestMember::kMalformed},
      {R"({"sha256": null})", DigestMember::kMalformed},
      {R"({"sha256": ""})", DigestMember::kMalformed},
      {"{\"sha256\":\n\"" + lower + "\"}", DigestMember::kMalformed},
      {R"({"sha256":)", DigestMember::kMalformed},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadSha256Member(c.body).member, c.member) << c.body;

  const DigestReading reading = ReadSha256Member(R"({"sha256": ")" + digits + R"("})");
  EXPECT_EQ(reading.digest[0], 0x00);
  EXPECT_EQ(reading.digest[1], 0x11);
  EXPECT_EQ(reading.digest[15], 0xff);
  EXPECT_EQ(reading.digest[16], 0xff);
  EXPECT_EQ(reading.digest[31], 0x00);
  EXPECT_EQ(DigestHex(reading.digest),
            L"00112233445566778899aabbccddeeffffeeddccbbaa99887766554433221100");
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
