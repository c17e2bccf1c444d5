/*
 * Reaches into the manager's private Impl, so a font id is resolved by its model and looked up at
 * its current scale.
 */
#include "paint_manager_inspector.h"

#include "kit/win32/paint_manager_impl.h"

namespace kit {

HFONT PaintManagerInspector::Font(int fontId) const {
  CPaintManagerUI::Impl& impl = *m_manager.m_impl;
  return impl.fonts.Get(impl.model.ResolveFont(fontId), impl.model.GetScale());
}

size_t PaintManagerInspector::CachedImageCount() const { return m_manager.m_impl->images.Count(); }

}  // namespace kit
