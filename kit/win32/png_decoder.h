// Decodes the skin's PNG files held in memory into the kit's pixels, with stb_image (PNG only,
// no files, no COM): cheaper at start-up than loading the system's imaging component, and the
// same pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/core/pixel_surface.h"

namespace kit {

// Premultiplied 32-bit BGRA; nothing when the bytes are no decodable PNG.
std::optional<PixelImage> DecodeImage(const std::vector<uint8_t>& bytes);

// 8-bit straight RGBA (in memory order) to premultiplied BGRA, rounded to nearest; the rule the
// system's imaging component applies too.
uint32_t PremultiplyRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

}  // namespace kit
