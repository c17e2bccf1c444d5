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

}  // namespace
}  // namespace ph
