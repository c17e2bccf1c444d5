// The kit's PNG decoder against the system's imaging component (WIC) on every image of the
// real skin, and what it does with bytes that are no PNG.
#include <gtest/gtest.h>
#include <objbase.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/core/zip_archive.h"
#include "kit/win32/png_decoder.h"
#include "tools/wic_decoder/wic_decoder.h"

#ifndef KIT_FIXTURE_ZIP
#error KIT_FIXTURE_ZIP names the test archive
#endif

namespace {

class PngDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr))); }
  static void TearDownTestSuite() { ::CoUninitialize(); }

  // Every PNG member of the archive, with its name.
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> SkinImages() {
    std::ifstream in(KIT_FIXTURE_ZIP, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const std::optional<kit::ZipArchive> archive = kit::ZipArchive::Open(bytes.data(), bytes.size());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    if (!archive) return images;
    for (const kit::ZipArchive::Entry& entry : archive->Entries()) {
      const std::string& name = entry.name;
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
      if (std::optional<std::vector<uint8_t>> data = archive->Read(entry, 64u << 20)) {
        images.emplace_back(name, std::move(*data));
      }
    }
    return images;
  }
};

TEST_F(PngDecoderTest, GivesTheSystemCodecsPixelsForEverySkinImage) {
  const auto images = SkinImages();
  // 16 control images in three sizes and the shadow.
  ASSERT_EQ(images.size(), 49u);
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    const std::optional<kit::PixelImage> ours = kit::DecodeImage(bytes);
    const std::optional<kit::PixelImage> system = wic::DecodeImageWithWic(bytes);
    ASSERT_TRUE(ours.has_value());
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(ours->width, system->width);
    EXPECT_EQ(ours->height, system->height);
    EXPECT_EQ(ours->opaque, system->opaque);
    EXPECT_TRUE(ours->pixels == system->pixels);
  }
}

TEST_F(PngDecoderTest, RefusesBytesThatAreNoWholePng) {
  const auto images = SkinImages();
  ASSERT_FALSE(images.empty());
  const std::vector<uint8_t>& png = images.front().second;
  const std::vector<std::vector<uint8_t>> broken = {
      {},
      std::vector<uint8_t>(png.begin(), png.begin() + 8),               // the signature only
      std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),  // cut in the image data
      std::vector<uint8_t>(100, 0x42),
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(kit::DecodeImage(broken[i]).has_value());
  }
}

}  // namespace
