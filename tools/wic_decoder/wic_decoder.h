// The system's imaging component (WIC) as an image decoder: the yardstick that the kit's own PNG
// decoder is checked (tests/wine/kit) and measured (bench/startup) against; the program does not
// use it. One imaging factory serves the whole process. The calling thread must have
// initialised COM.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/core/pixel_surface.h"

namespace wic {

// Premultiplied 32-bit BGRA, converted by WIC; nothing when the bytes are no decodable image.
std::optional<kit::PixelImage> DecodeImageWithWic(const std::vector<uint8_t>& bytes);

}  // namespace wic
