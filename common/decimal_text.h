// An integer in decimal digits as wide text, what std::to_wstring gives for it. std::to_wstring
// formats through the printf engine, which a static MinGW build otherwise would not need to
// carry (some 20 KB).
#pragma once

#include <string>
#include <type_traits>

namespace ph {

template <typename Integer>
std::wstring DecimalText(Integer value) {
  static_assert(std::is_integral_v<Integer>, "DecimalText takes an integer");
  using Unsigned = std::make_unsigned_t<Integer>;
  const bool negative = value < 0;
  // The magnitude in unsigned arithmetic, so that the most negative value needs no negation.
  Unsigned magnitude = negative ? static_cast<Unsigned>(Unsigned{0} - static_cast<Unsigned>(value))
                                : static_cast<Unsigned>(value);
  wchar_t digits[24];
  wchar_t* end = digits + sizeof(digits) / sizeof(digits[0]);
  wchar_t* begin = end;
  do {
    *--begin = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--begin = L'-';
  return std::wstring(begin, end);
}

}  // namespace ph
