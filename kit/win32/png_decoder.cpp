/*
 * PNG bytes held in memory become 32-bit pixels, 0xAARRGGBB with colour premultiplied by alpha.
 * The macros set before stb_image is included configure it and compile it privately into this
 * unit; it delivers plain RGBA, which is converted pixel by pixel. Input that cannot be decoded
 * yields no image.
 */
#include "kit/win32/png_decoder.h"

#include <cstdlib>
#include <limits>
#include <memory>

// Far beyond any skin image; keeps a forged header from asking for gigabytes.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace kit {
namespace {

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

uint32_t PremultiplyRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Adding 127 rounds to nearest instead of down: 201 at alpha 128 gives 25855 / 255 = 101, not
  // 100. Opaque pixels need no change.
  if (a != 255) {
    r = static_cast<uint8_t>((r * a + 127) / 255);
    g = static_cast<uint8_t>((g * a + 127) / 255);
    b = static_cast<uint8_t>((b * a + 127) / 255);
  }
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

std::optional<PixelImage> DecodeImage(const std::vector<uint8_t>& bytes) {
  // The decoder takes the length as an int, so larger buffers are refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(
      bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4));
  if (!rgba || width <= 0 || height <= 0) return std::nullopt;
  PixelImage image;
  image.width = width;
  image.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.pixels.resize(count);
  image.opaque = true;
  const stbi_uc* p = rgba.get();
  for (size_t i = 0; i < count; ++i, p += 4) {
    image.pixels[i] = PremultiplyRgba(p[0], p[1], p[2], p[3]);
    // A single pixel below full alpha makes the whole image non-opaque.
    if (p[3] != 255) image.opaque = false;
  }
  return image;
}

}  // namespace kit
