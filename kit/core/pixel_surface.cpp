/*
 * Does pixel arithmetic on 32-bit premultiplied values, one 8-bit channel at a time with integer
 * rounding. A straight-alpha colour passes through PremultiplyArgb before FillArea blends it; an
 * image is brought to its final size by Resample and then laid down by BlendImage, which does no
 * scaling itself. Both drawing functions clip to the surface before they touch a row, since Row
 * and the pixel loops check nothing. BlendOver expects premultiplied input on both sides.
 */
#include "kit/core/pixel_surface.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// x * a / 255, rounded, for x and a in 0..255.
inline uint32_t MulDiv255(uint32_t x, uint32_t a) {
  // Divides by 255 with shifts only: x = 100, a = 128 gives t = 12928, then (12928 + 50) >> 8 =
  // 50, the rounded value of 50.2.
  const uint32_t t = x * a + 128;
  return (t + (t >> 8)) >> 8;
}

// Alpha is scaled along with the colours: in premultiplied pixels, lowering alpha alone would
// leave colours above it.
uint32_t Fade(uint32_t pixel, int fade) {
  const uint32_t f = static_cast<uint32_t>(fade);
  return (MulDiv255(Channel(pixel, 24), f) << 24) | (MulDiv255(Channel(pixel, 16), f) << 16) |
         (MulDiv255(Channel(pixel, 8), f) << 8) | MulDiv255(Channel(pixel, 0), f);
}

// Fixed-point weights of one output position over a run of source positions.
struct Taps {
  int first = 0;
  std::vector<int32_t> weights;  // sum to 1 << 14
};

constexpr int kWeightBits = 14;

std::vector<Taps> TentTaps(int sourceStart, int sourceLength, int targetLength) {
  std::vector<Taps> taps(static_cast<size_t>(targetLength));
  const double step = static_cast<double>(sourceLength) / targetLength;
  // When enlarging, the support stays at one source pixel so that neighbours still blend; when
  // shrinking, it widens with the step.
  const double support = std::max(1.0, step);
  for (int i = 0; i < targetLength; ++i) {
    // Lines up pixel centres, not corners: 4 sources onto 2 targets put the first centre at 0.5,
    // midway between sources 0 and 1.
    const double centre = (i + 0.5) * step - 0.5;
    // The + 1 and - 1 leave out sources exactly at the support's edge, whose weight is zero.
    int lo = static_cast<int>(std::floor(centre - support)) + 1;
    int hi = static_cast<int>(std::ceil(centre + support)) - 1;
    lo = std::max(lo, 0);
    hi = std::min(hi, sourceLength - 1);
    if (hi < lo) lo = hi = std::clamp(static_cast<int>(std::lround(centre)), 0, sourceLength - 1);
    std::vector<double> w;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double v = std::max(0.0, 1.0 - std::fabs(j - centre) / support);
      w.push_back(v);
      sum += v;
    }
    Taps& t = taps[static_cast<size_t>(i)];
    t.first = sourceStart + lo;
    if (sum <= 0) {
      t.weights.assign(w.size(), 0);
      t.weights[0] = 1 << kWeightBits;
      continue;
    }
    int32_t given = 0;
    size_t heaviest = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      // For 4 sources onto 2 targets, the first output's weights round to 7022, 7022 and 2341, one
      // more than 16384; the correction after the loop takes that 1 off the first tap.
      const int32_t q = static_cast<int32_t>(std::lround(w[k] / sum * (1 << kWeightBits)));
      t.weights.push_back(q);
      given += q;
      if (w[k] > w[heaviest]) heaviest = k;
    }
    // Rounding must not brighten or darken: the heaviest tap takes the rest.
    t.weights[heaviest] += (1 << kWeightBits) - given;
  }
  return taps;
}

inline uint32_t Pack(const int32_t sum[4]) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    // Adding half a unit makes the shift round to nearest.
    int32_t v = (sum[c] + (1 << (kWeightBits - 1))) >> kWeightBits;
    v = std::clamp(v, 0, 255);
    out |= static_cast<uint32_t>(v) << (c * 8);
  }
  // Premultiplied colour never exceeds its alpha.
  const uint32_t a = out >> 24;
  uint32_t b = std::min(out & 0xFF, a), g = std::min((out >> 8) & 0xFF, a),
           r = std::min((out >> 16) & 0xFF, a);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// 0x80FF0000 becomes 0x80800000: red 255 scaled by alpha 128.
uint32_t PremultiplyArgb(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 255) return argb;
  return (a << 24) | (MulDiv255(Channel(argb, 16), a) << 16) | (MulDiv255(Channel(argb, 8), a) << 8) |
         MulDiv255(Channel(argb, 0), a);
}

// Half-transparent red 0x80800000 over opaque white gives 0xFFFF7F7F: each white channel keeps 127
// and the source adds its own.
uint32_t BlendOver(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0 && src == 0) return dst;
  const uint32_t inv = 255 - a;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The cap stops a sum above 255 from spilling into the next channel.
    const uint32_t v = std::min<uint32_t>(255, Channel(src, shift) + MulDiv255(Channel(dst, shift), inv));
    out |= v << shift;
  }
  return out;
}

void FillArea(const PixelSurface& surface, const Rect& area, uint32_t argb) {
  const Rect r = Intersect(area, surface.Bounds());
  if (r.IsEmpty() || (argb >> 24) == 0) return;
  const uint32_t src = PremultiplyArgb(argb);
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = surface.Row(y);
    if ((src >> 24) == 255) {
      std::fill(row + r.left, row + r.right, src);
    } else {
      for (int x = r.left; x < r.right; ++x) row[x] = BlendOver(row[x], src);
    }
  }
}

// Only the part of the source rectangle inside the image counts, and that part is stretched to the
// full width and height.
PixelImage Resample(const PixelImage& image, const Rect& source, int width, int height) {
  PixelImage out;
  const Rect src = Intersect(source, Rect{0, 0, image.width, image.height});
  if (src.IsEmpty() || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  // Still holds after filtering: the weights sum to 1 << 14, so taps that all have alpha 255 give
  // 255 again.
  out.opaque = image.opaque;
  out.pixels.resize(static_cast<size_t>(width) * height);
  if (src.Width() == width && src.Height() == height) {
    for (int y = 0; y < height; ++y) {
      const uint32_t* from = &image.pixels[static_cast<size_t>(src.top + y) * image.width + src.left];
      std::copy(from, from + width, &out.pixels[static_cast<size_t>(y) * width]);
    }
    return out;
  }
  // Horizontal pass into an intermediate of the source's rows, then the vertical pass.
  const std::vector<Taps> xt = TentTaps(src.left, src.Width(), width);
  const std::vector<Taps> yt = TentTaps(src.top, src.Height(), height);
  std::vector<uint32_t> rows(static_cast<size_t>(width) * src.Height());
  for (int y = 0; y < src.Height(); ++y) {
    const uint32_t* line = &image.pixels[static_cast<size_t>(src.top + y) * image.width];
    for (int x = 0; x < width; ++x) {
      const Taps& t = xt[static_cast<size_t>(x)];
      int32_t sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint32_t p = line[t.first + static_cast<int>(k)];
        const int32_t w = t.weights[k];
        for (int c = 0; c < 4; ++c) sum[c] += static_cast<int32_t>(Channel(p, c * 8)) * w;
      }
      rows[static_cast<size_t>(y) * width + x] = Pack(sum);
    }
  }
  for (int y = 0; y < height; ++y) {
    const Taps& t = yt[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        // Vertical taps hold image row numbers, while the intermediate begins at src.top, hence
        // the subtraction.
        const uint32_t p = rows[static_cast<size_t>(t.first - src.top + static_cast<int>(k)) * width + x];
        const int32_t w = t.weights[k];
        for (int c = 0; c < 4; ++c) sum[c] += static_cast<int32_t>(Channel(p, c * 8)) * w;
      }
      out.pixels[static_cast<size_t>(y) * width + x] = Pack(sum);
    }
  }
  return out;
}

void BlendImage(const PixelSurface& surface, const PixelImage& image, Point origin,
                const Rect& clip, int fade) {
  if (image.IsEmpty() || fade <= 0) return;
  Rect r = Intersect(clip, surface.Bounds());
  // Clipping to the image's own rectangle as well keeps the source index inside its pixels.
  r = Intersect(r, Rect{origin.x, origin.y, origin.x + image.width, origin.y + image.height});
  if (r.IsEmpty()) return;
  fade = std::min(fade, 255);
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = surface.Row(y);
    const uint32_t* from = &image.pixels[static_cast<size_t>(y - origin.y) * image.width];
    if (image.opaque && fade == 255) {
      std::copy(from + (r.left - origin.x), from + (r.right - origin.x), row + r.left);
      continue;
    }
    for (int x = r.left; x < r.right; ++x) {
      uint32_t p = from[x - origin.x];
      if (fade != 255) p = Fade(p, fade);
      row[x] = BlendOver(row[x], p);
    }
  }
}

}  // namespace kit
