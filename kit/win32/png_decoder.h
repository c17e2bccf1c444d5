// Decodes an image file held in memory (the skin's PNGs) with the Windows Imaging Component.
// The calling thread must have initialised COM.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/core/pixel_surface.h"

namespace kit {

// Premultiplied 32-bit BGRA; nothing when the bytes are no decodable image.
std::optional<PixelImage> DecodeImage(const std::vector<uint8_t>& bytes);

}  // namespace kit
