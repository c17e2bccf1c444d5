// The GDI fonts of one window, created from the layout's fonts at the window's scale: em height
// in pixels (lfHeight = -scaled size), every other property from the system's default GUI
// font, DEFAULT_CHARSET. Dropped and made again when the scale changes.
#pragma once

#include <windows.h>

#include <map>

#include "kit/core/fonts.h"
#include "kit/win32/handles.h"

namespace kit {

// The LOGFONT for a layout font at a scale; nullptr `fontSpec` stands for the system's default GUI
// font itself, scaled.
LOGFONTW MakeLogFont(const FontSpec* fontSpec, int scale);

class FontCache {
 public:
  // The font for a resolved fontSpec (WindowModel::ResolveFont); never null.
  HFONT Get(const FontSpec* fontSpec, int scale);
  void Clear() { m_fonts.clear(); }

 private:
  int m_scale = 0;
  std::map<const FontSpec*, UniqueFont> m_fonts;
};

}  // namespace kit
