#include "pipeline/file_name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace ph {
namespace {

TEST(FileNameFromAddress, TakesTheTextAfterTheLastSlashOrBackslash) {
  const struct {
    std::wstring address;
    std::wstring name;
  } cases[] = {
      {L"https://h/installer/pixelharbour-1.2.0.1-official-setup.exe",
       L"pixelharbour-1.2.0.1-official-setup.exe"},
      {L"https://h/a.exe?token=1/2", L"2"},
      {L"https://h/dl/setup.exe?v=3", L"setup.exe?v=3"},
      {L"https://h/dl/setup.exe#frag", L"setup.exe#frag"},
      {L"https://h/dl/", L""},
      {L"https://h/dir\\other.exe", L"other.exe"},
      {L"https://h\\dir/last.exe", L"last.exe"},
      {L"setup.exe", L"default_file.exe"},
      {L"", L"default_file.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameFromAddress(c.address), c.name) << c.address;
}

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

TEST(MaxFileNameLength, KeepsTheLaunchPathWithinWhatTheSystemStarts) {
  const std::wstring windowsTemp = L"C:\\Windows\\Temp\\";
  const std::wstring launchFolder = L"Pixelharbour-{01234567-89AB-CDEF-0123-456789ABCDEF}\\";
  ASSERT_EQ(launchFolder.size(), kLaunchFolderAddedLength);
  const struct {
    std::size_t temporaryFolder;
    std::size_t longest;
  } cases[] = {
      {windowsTemp.size(), 191},  // C:\Windows\Temp\ : 16 + 52 + 191 = 259
      {3, 200},                   // a short folder: the cache's own limit holds
      {7, 200},                   // 7 + 52 + 200 = 259 exactly
      {8, 199},
      {100, 107},
      {206, 1},
      {207, 0},                   // the launch folder alone reaches the limit
      {400, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaxFileNameLength(c.temporaryFolder), c.longest) << c.temporaryFolder;
  }
  // At the boundary under <Windows>\Temp: the longest name fits the path, one more does not.
  const std::size_t longest = MaxFileNameLength(windowsTemp.size());
  const std::wstring fits = std::wstring(longest - 4, L'a') + L".exe";
  const std::wstring over = std::wstring(longest - 3, L'a') + L".exe";
  EXPECT_EQ((windowsTemp + launchFolder + fits).size(), kMaxLaunchPathLength);
  EXPECT_TRUE(IsPlainFileName(fits, longest));
  EXPECT_FALSE(IsPlainFileName(over, longest));
  EXPECT_FALSE(IsPlainFileName(L"a.exe", 0));
}

}  // namespace
}  // namespace ph
