/*
 * Keeps one font table for the whole process, built on first use.
 */
#include "kit/core/fonts.h"

namespace kit {

std::map<int, FontSpec>& SharedFonts() {
  static std::map<int, FontSpec> fonts;
  return fonts;
}

}  // namespace kit
