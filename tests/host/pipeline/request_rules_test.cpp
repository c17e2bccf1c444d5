#include "pipeline/request_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ph {
namespace {

TEST(RetryPauseMs, WaitsOneTwoAndFourSecondsBeforeTheThreeRetries) {
  const struct {
    int attempt;
    std::uint32_t pause;
  } cases[] = {{0, 0}, {1, 0}, {2, 1000}, {3, 2000}, {4, 4000}, {5, 0}};
  for (const auto& c : cases) EXPECT_EQ(RetryPauseMs(c.attempt), c.pause) << c.attempt;
  EXPECT_EQ(kAttemptsPerRequest, 4);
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
