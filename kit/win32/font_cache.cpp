#include "kit/win32/font_cache.h"

#include <cwchar>

#include "kit/core/values.h"

namespace kit {

LOGFONTW MakeLogFont(const FontSpec* spec, int scale) {
  LOGFONTW lf{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
  lf.lfCharSet = DEFAULT_CHARSET;
  if (spec == nullptr) {
    lf.lfHeight = ScaleValue(lf.lfHeight, scale);
    return lf;
  }
  if (!spec->face.empty()) {
    // The layout reader keeps faces within LF_FACESIZE - 1 characters; cut anyway.
    wcsncpy(lf.lfFaceName, spec->face.c_str(), LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
  }
  lf.lfHeight = -ScaleValue(spec->size, scale);
  lf.lfWidth = 0;
  if (spec->bold) lf.lfWeight = FW_BOLD;
  lf.lfUnderline = spec->underline ? TRUE : FALSE;
  lf.lfItalic = spec->italic ? TRUE : FALSE;
  return lf;
}

HFONT FontCache::Get(const FontSpec* spec, int scale) {
  if (scale != m_scale) {
    m_fonts.clear();
    m_scale = scale;
  }
  auto it = m_fonts.find(spec);
  if (it == m_fonts.end()) {
    const LOGFONTW lf = MakeLogFont(spec, scale);
    UniqueFont font(::CreateFontIndirectW(&lf));
    it = m_fonts.emplace(spec, std::move(font)).first;
  }
  if (!it->second) return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  return it->second.get();
}

}  // namespace kit
