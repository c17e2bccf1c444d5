#include "pipeline/path_rules.h"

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
