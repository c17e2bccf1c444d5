#include "pipeline/transfer_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace ph
