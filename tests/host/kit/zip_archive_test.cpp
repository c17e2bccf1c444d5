/*
 * Builds small ZIP archives in memory, damages some of them and checks how ZipArchive and
 * ResourceStore react. Damage to the end record or the directory must make Open fail, while a
 * member with false header values leaves the archive open and fails only when it is read.
 * OpenBytes and ReadText carry most archive cases: open the bytes, look up a name, read the member
 * under a size limit. The store cases go through Register first, because a store accepts one
 * registration and answers later reads from it.
 */
#include "kit/core/zip_archive.h"

#include <gtest/gtest.h>

#include "kit/core/resource_store.h"
#include "zip_builder.h"

namespace kit {
namespace {

using kit_test::BuildZip;
using kit_test::ZipMember;

// Takes a reference, and the tests that read members declare the byte vector before the archive,
// so the bytes outlive it.
std::optional<ZipArchive> OpenBytes(const std::vector<uint8_t>& bytes) {
  return ZipArchive::Open(bytes.data(), bytes.size());
}

// Two marker texts keep the failures apart: one for a name Find does not know, one for a member
// Read turns down. The default limit of 1048576 bytes is far above the largest member read with
// it, 5009 bytes.
std::string ReadText(const ZipArchive& zip, const std::wstring& name, size_t limit = 1 << 20) {
  const ZipArchive::Entry* entry = zip.Find(name);
  if (entry == nullptr) return "<missing>";
  auto bytes = zip.Read(*entry, limit);
  if (!bytes) return "<refused>";
  return std::string(bytes->begin(), bytes->end());
}

TEST(ZipArchiveTest, ReadsStoredAndDeflatedMembers) {
  // The folder entry counts as a member too, hence three entries, and it reads as zero bytes
  // instead of being refused.
  const auto bytes = BuildZip({{"img/", "", 0},
                               {"a.xml", std::string(5000, 'x') + "<Window/>", 8},
                               {"img/b.png", "raw bytes", 0}});
  auto zip = OpenBytes(bytes);
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->Entries().size(), 3u);
  EXPECT_EQ(ReadText(*zip, L"a.xml"), std::string(5000, 'x') + "<Window/>");
  EXPECT_EQ(ReadText(*zip, L"img/b.png"), "raw bytes");
  EXPECT_EQ(ReadText(*zip, L"img/"), "");
}

TEST(ZipArchiveTest, LookupRules) {
  // The dot is not a hex digit, so it ends the last escape and the name holds exactly three bytes
  // for the character.
  const std::string chinese = "img/\xE5\x83\x8F.png";  // img/像.png
  const auto bytes = BuildZip({{"img/logo.png", "first"},
                               {"IMG/LOGO.PNG", "second"},
                               {chinese, "cn"},
                               {std::string(255, 'n'), "long"},
                               {std::string(256, 'm'), "too long"}});
  auto zip = OpenBytes(bytes);
  ASSERT_TRUE(zip);
  const struct {
    std::wstring name;
    std::string expected;
  } cases[] = {
      {L"img/logo.png", "first"},
      {L"img\\logo.png", "first"},   // backslash is a folder separator
      {L"IMG\\Logo.PNG", "first"},   // ASCII case folded on both sides; first match wins
      {L"img/\x50CF.png", "cn"},
      {L"IMG/\x50CF.PNG", "cn"},
      {L"img/logo.pn", "<missing>"},
      {std::wstring(255, L'N'), "long"},          // 255 bytes: still found
      {std::wstring(256, L'm'), "<missing>"},     // 256 bytes or more: never found
      {L"", "<missing>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadText(*zip, c.name), c.expected);
  // 85 Chinese characters are 255 UTF-8 bytes; 86 are 258.
  EXPECT_EQ(NormaliseMemberName(std::wstring(85, L'\x50CF')).size(), 255u);
  // The limit counts UTF-8 bytes, not characters: 86 would pass a check on the wide length, but 86
  // * 3 = 258 is over 255.
  EXPECT_EQ(NormaliseMemberName(std::wstring(86, L'\x50CF')), "");
}

TEST(ZipArchiveTest, RefusesMalformedArchives) {
  const auto good = BuildZip({{"a.xml", "<Window/>"}, {"b.xml", "<Window/>"}});
  ASSERT_TRUE(OpenBytes(good));

  // The end record is 22 bytes when it has no comment, so this drops it whole and leaves members
  // and directory intact.
  std::vector<uint8_t> noEnd(good.begin(), good.end() - 22);
  EXPECT_FALSE(OpenBytes(noEnd)) << "no end record";

  std::vector<uint8_t> truncatedDir = good;
  // Claim one more entry than the directory holds.
  truncatedDir[truncatedDir.size() - 22 + 10] = 3;
  EXPECT_FALSE(OpenBytes(truncatedDir)) << "entry count beyond the directory";

  std::vector<uint8_t> badDirOffset = good;
  // The directory offset is a little-endian field at bytes 16 to 19 of the end record. Setting its
  // lowest and highest byte gives at least 0x7F0000F0, far past these few bytes.
  badDirOffset[badDirOffset.size() - 22 + 16] = 0xF0;
  badDirOffset[badDirOffset.size() - 22 + 19] = 0x7F;
  EXPECT_FALSE(OpenBytes(badDirOffset)) << "directory offset outside the archive";

  std::vector<uint8_t> hugeDirSize = good;
  // Byte 15 is the top byte of the directory size, so the claim becomes at least 0xFF000000.
  hugeDirSize[hugeDirSize.size() - 22 + 15] = 0xFF;
  EXPECT_FALSE(OpenBytes(hugeDirSize)) << "directory size beyond the archive";

  // Cut in the middle of the central directory, the end record rebuilt after it.
  std::vector<uint8_t> cut(good.begin(), good.end() - 22 - 10);
  // The old end record still states the full directory size, which is now 10 bytes more than what
  // precedes it.
  cut.insert(cut.end(), good.end() - 22, good.end());
  EXPECT_FALSE(OpenBytes(cut));

  EXPECT_FALSE(ZipArchive::Open(nullptr, 100));
  // One byte less than the smallest possible end record.
  EXPECT_FALSE(ZipArchive::Open(good.data(), 21));
}

TEST(ZipArchiveTest, RefusesMalformedMembers) {
  const std::string text(1000, 'a');
  const std::string crcSpoiled = "crc";
  ZipMember badOffset{"offset.xml", text};
  badOffset.recordedOffset = 0x7FFFFFF0;
  ZipMember hugeSize{"huge.xml", text};
  hugeSize.recordedSize = 0xFFFFFFF0;  // a bomb's claim
  ZipMember shortSize{"short.xml", text};
  shortSize.recordedSize = 10;  // inflates to more than recorded
  ZipMember longSize{"long.xml", text};
  longSize.recordedSize = 2000;  // inflates to less than recorded
  ZipMember badCrc{"crc.xml", text};
  badCrc.recordedCrc = 1;
  ZipMember hugeCompressed{"compressed.xml", text};
  hugeCompressed.recordedCompressedSize = 0x7FFFFFFF;
  // A stored member has no stream to inflate, so its two sizes must agree: 1000 bytes are present,
  // 999 are claimed.
  ZipMember storedMismatch{"stored.xml", text, 0};
  storedMismatch.recordedSize = 999;
  ZipMember unknownMethod{"method.xml", text, 0};
  unknownMethod.method = 12;  // bzip2: not supported
  const auto bytes = BuildZip({badOffset, hugeSize, shortSize, longSize, badCrc, hugeCompressed,
                               storedMismatch, unknownMethod, {"ok.xml", text}});
  auto zip = OpenBytes(bytes);
  ASSERT_TRUE(zip);
  // The limit passed here is above even the 0xFFFFFFF0 claim, so each refusal comes from the
  // member's own values and not from the caller's limit.
  for (const wchar_t* name : {L"offset.xml", L"huge.xml", L"short.xml", L"long.xml", L"crc.xml",
                              L"compressed.xml", L"stored.xml", L"method.xml"}) {
    EXPECT_EQ(ReadText(*zip, name, 0xFFFFFFFFu), "<refused>") << name;
  }
  EXPECT_EQ(ReadText(*zip, L"ok.xml"), text);
  EXPECT_EQ(ReadText(*zip, L"ok.xml", 999), "<refused>") << "caller's limit";
}

TEST(ZipArchiveTest, CorruptDeflateDataIsRefused) {
  auto bytes = BuildZip({{"a.xml", std::string(4000, 'z') + "tail"}});
  // Spoil the deflate stream right after the local header and name.
  bytes[30 + 5] ^= 0xFF;
  // The fixed part of a local header is 30 bytes and the name adds 5, so the data starts at byte
  // 35. Opening still succeeds because the stream is only examined by Read.
  bytes[30 + 6] ^= 0xFF;
  auto zip = OpenBytes(bytes);
  ASSERT_TRUE(zip);
  EXPECT_EQ(ReadText(*zip, L"a.xml"), "<refused>");
}

TEST(ResourceStoreTest, FirstRegistrationCountsAndIsCopied) {
  auto first = BuildZip({{"installDlg.xml", "<Window/>"}});
  const auto second = BuildZip({{"other.xml", "<Window/>"}});
  ResourceStore store;
  EXPECT_FALSE(store.Register(first.data(), 0)) << "nothing to register";
  EXPECT_TRUE(store.Register(first.data(), first.size())) << "so this call is the first";
  std::fill(first.begin(), first.end(), 0);  // the caller may release its bytes
  EXPECT_FALSE(store.Register(second.data(), second.size()));
  EXPECT_TRUE(store.Exists(L"installDlg.xml"));
  EXPECT_FALSE(store.Exists(L"other.xml"));
  EXPECT_EQ(store.ReadLayout(L"INSTALLDLG.XML").value_or("?"), "<Window/>");
}

TEST(ResourceStoreTest, LayoutSizeLimits) {
  // The layout limit is inclusive: 4194304 bytes pass and one more is refused. An empty layout is
  // refused like a missing one.
  const auto bytes = BuildZip({{"empty.xml", ""},
                               {"max.xml", std::string(4194304, ' ')},
                               {"over.xml", std::string(4194305, ' ')},
                               {"img/x.png", "\x89PNG"}});
  ResourceStore store;
  ASSERT_TRUE(store.Register(bytes.data(), bytes.size()));
  EXPECT_FALSE(store.ReadLayout(L"empty.xml"));
  EXPECT_FALSE(store.ReadLayout(L"missing.xml"));
  EXPECT_EQ(store.ReadLayout(L"max.xml").value_or("").size(), 4194304u);
  EXPECT_FALSE(store.ReadLayout(L"over.xml"));
  EXPECT_EQ(store.ReadImage(L"img\\x.png").value_or(std::vector<uint8_t>{}).size(), 4u);
  EXPECT_FALSE(store.ReadImage(L"img\\y.png"));
}

TEST(ResourceStoreTest, UnreadableArchiveStillCountsAsTheRegistration) {
  // Unlike a call with zero bytes, a call with unreadable bytes uses up the single registration.
  const std::vector<uint8_t> junk(100, 0x42);
  const auto good = BuildZip({{"a.xml", "<Window/>"}});
  ResourceStore store;
  EXPECT_FALSE(store.Register(junk.data(), junk.size()));
  EXPECT_FALSE(store.Register(good.data(), good.size())) << "the junk was the registration";
  EXPECT_FALSE(store.ReadLayout(L"a.xml"));
}

}  // namespace
}  // namespace kit
