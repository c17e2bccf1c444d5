/*
 * Makes GDI fonts on demand and keeps them by the address of their FontSpec, so the cache must be
 * cleared before those specs are freed or built anew.
 */
#include "kit/win32/font_cache.h"

#include <cwchar>

#include "kit/core/values.h"

namespace kit {

LOGFONTW MakeLogFont(const FontSpec* fontSpec, int scale) {
  LOGFONTW lf{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lf.lfCharSet = DEFAULT_CHARSET;
  if (fontSpec == nullptr) {
    lf.lfHeight = ScaleValue(lf.lfHeight, scale);
    return lf;
  }
  if (!fontSpec->face.empty()) {
    // The layout reader keeps faces within LF_FACESIZE - 1 characters; cut anyway.
    wcsncpy(lf.lfFaceName, fontSpec->face.c_str(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
  }
  lf.lfHeight = -ScaleValue(fontSpec->size, scale);
  lf.lfWidth = 0;
  if (fontSpec->bold) lf.lfWeight = FW_BOLD;
  lf.lfUnderline = fontSpec->underline ? TRUE : FALSE;
  lf.lfItalic = fontSpec->italic ? TRUE : FALSE;
  return lf;
}

HFONT FontCache::Get(const FontSpec* fontSpec, int scale) {
  // The key holds no scale, so a new scale empties the map; that deletes the handles given out
  // before.
  if (scale != m_scale) {
    m_fonts.clear();
    m_scale = scale;
  }
  auto it = m_fonts.find(fontSpec);
  if (it == m_fonts.end()) {
    const LOGFONTW lf = MakeLogFont(fontSpec, scale);
    UniqueFont font(::CreateFontIndirectW(&lf));
    it = m_fonts.emplace(fontSpec, std::move(font)).first;
  }
  // A font that could not be created stays in the map as an empty owner and is not tried again
  // until the map is cleared.
  if (!it->second) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return it->second.get();
}

}  // namespace kit
