// What only a paint manager's insides know, for the kit's tests: the font a font id is drawn
// with and how many images the window holds decoded.
#pragma once

#include <windows.h>

#include <cstddef>

#include "kit/win32/paint_manager.h"

namespace kit {

class PaintManagerInspector {
 public:
  explicit PaintManagerInspector(CPaintManagerUI& manager) : m_manager(manager) {}

  // The GDI font that text of this font id is drawn with at the current scale.
  HFONT Font(int fontId) const;
  size_t CachedImageCount() const;

 private:
  CPaintManagerUI& m_manager;
};

}  // namespace kit
