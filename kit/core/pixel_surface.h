// Premultiplied 32-bit BGRA pixels and the few operations the painter carries out on them:
// solid fills, resampling an image to a rectangle's size and blending it in. Plain C++ so that
// the arithmetic can be checked without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/core/geometry.h"

namespace kit {

// A view of pixels owned elsewhere (a DIB section). Rows are `stride` pixels apart, top first.
struct PixelSurface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  uint32_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
  Rect Bounds() const { return Rect{0, 0, width, height}; }
};

// An image held by the kit: premultiplied BGRA, rows packed.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // True when every pixel is fully opaque: drawing is then a plain copy.
  bool opaque = false;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// 0xAARRGGBB (straight alpha, as the layouts write colours) to premultiplied BGRA.
uint32_t PremultiplyArgb(uint32_t argb);
// Source over destination, premultiplied. Opaque source pixels replace the destination as they
// are.
uint32_t BlendOver(uint32_t dst, uint32_t src);

// Fills `area` (clipped to the surface) with a straight-alpha colour, blending when it is not
// opaque.
void FillArea(const PixelSurface& surface, const Rect& area, uint32_t argb);

// The part `source` of `image` resampled to `width` x `height`: a tent filter whose support
// grows with the reduction, so that shrinking averages every source pixel and enlarging
// interpolates between neighbours. An empty image for an empty source or size.
PixelImage Resample(const PixelImage& image, const Rect& source, int width, int height);

// Blends `image` (already at its destination size) with its top-left corner at `origin`, only
// inside `clip`. `fade` 255 draws the image as it is; less makes it that much more transparent.
void BlendImage(const PixelSurface& surface, const PixelImage& image, Point origin,
                const Rect& clip, int fade = 255);

}  // namespace kit
