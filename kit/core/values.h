// Attribute value syntax of the layout format and the scaling of logical pixels. Malformed
// numbers never fail: reading stops at the first character that does not belong, missing
// numbers are 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/geometry.h"

namespace kit {

class ResourceStore;

// --- numbers -------------------------------------------------------------------------------

// A decimal integer as strtol reads it (leading whitespace, optional sign, digits; clamped to
// the int range). No digits: 0.
int ParseInt(std::string_view value);
// Four integers, each separated from the next by exactly one character of any kind ("l,t,r,b").
Rect ParseRect(std::string_view value);
// Two integers separated by one character ("cx,cy").
Size ParseSize(std::string_view value);
// Four decimal fractions separated like ParseRect's numbers ("fl,ft,fr,fb"); no exponents.
std::array<double, 4> ParseFractions(std::string_view value);
// "true" in any case of letters; everything else is false.
bool ParseBool(std::string_view value);

// --- colours -------------------------------------------------------------------------------

// One leading "#" skipped, then hexadecimal with an optional "0x", up to the first non-digit;
// the result is 0xAARRGGBB ("#333333" has alpha 0). No digits: 0.
uint32_t ParseColor(std::string_view value);
// The `bkcolor` form: leading whitespace skipped first.
uint32_t ParseFillColor(std::string_view value);
inline uint8_t AlphaOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }
inline uint32_t RgbOf(uint32_t argb) { return argb & 0x00FFFFFFu; }

// --- scaling (scale in per cent, 100 at 96 DPI) --------------------------------------------

// v * scale / 100 rounded half away from zero; a non-zero v never becomes 0 (1 or -1 instead).
int ScaleValue(int value, int scale);
// Scaled top-left corner plus scaled width and height, so that equal sizes stay equal.
Rect ScaleRect(const Rect& logical, int scale);
Size ScaleSize(const Size& logical, int scale);
// Each of the four insets scaled on its own (text padding, nine-grid corners).
Rect ScaleInsets(const Rect& insets, int scale);

// --- text alignment ------------------------------------------------------------------------

enum class HAlign { Left, Center, Right };
// Searches the value for "left", then "center", then "right" (exact lower case); each one found
// sets that alignment, so the last found wins; none found: `current` is kept.
HAlign ParseAlign(std::string_view value, HAlign current);

// --- images --------------------------------------------------------------------------------

// An image attribute: a plain member name, or the description form key='value' with the member
// in `file` (or `res`). Keys are case-sensitive; keys the kit does not use stay in `extras`.
struct ImageSpec {
  std::wstring file;  // empty: no image
  std::wstring resType;
  std::optional<Rect> dest;    // device pixels relative to the control, never scaled
  std::optional<Rect> source;  // image pixels; none: the whole image
  Rect corner;  // nine-grid insets in image pixels
  uint32_t mask = 0;
  int fade = 255;
  std::vector<std::pair<std::string, std::string>> extras;

  bool IsSet() const { return !file.empty(); }
};
ImageSpec ParseImage(std::string_view value);

// The scale-variant name: at a scale other than 100 every "." becomes "@<scale>." (the kit's
// "@%d." format); at 100 the name is unchanged.
std::wstring ScaleVariantName(std::wstring_view name, int scale);
// The base name of a variant: the part from the last "@" up to, not including, the last "." is
// removed. Nothing when the name lacks either character or the "@" does not precede the ".".
std::optional<std::wstring> BaseImageName(std::wstring_view name);
// The member to load for an image at a scale: the variant name if the archive has it, else its
// base name if the archive has that, else nothing.
std::optional<std::wstring> ResolveImageName(const ResourceStore& store, std::wstring_view name,
                                             int scale);

}  // namespace kit
