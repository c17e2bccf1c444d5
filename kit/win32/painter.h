// Carries out a window's PaintList on its back buffer: fills and images with the kit's own
// blend loops, text and region outlines with GDI, every operation clipped to its rectangle and
// to its control's rounded outline.
#pragma once

#include "kit/core/paint_ops.h"
#include "kit/win32/font_cache.h"
#include "kit/win32/handles.h"
#include "kit/win32/image_cache.h"

namespace kit {

class WindowModel;

class Painter {
 public:
  Painter(const WindowModel& model, ImageCache& images, FontCache& fonts)
      : m_model(model), m_images(images), m_fonts(fonts) {}

  // Paints `area` of the buffer: cleared first (unless its first fill covers it all), then every
  // operation in order.
  void Paint(DibCanvas& canvas, const Rect& area, const PaintList& ops);

 private:
  void PaintFill(DibCanvas& canvas, const PaintOp& op, const FillOp& fill);
  void PaintImage(DibCanvas& canvas, const PaintOp& op, const ImageOp& image);
  void PaintText(DibCanvas& canvas, const PaintOp& op, const TextOp& text);
  void PaintBorder(DibCanvas& canvas, const PaintOp& op, const BorderOp& border);

  const WindowModel& m_model;
  ImageCache& m_images;
  FontCache& m_fonts;
};

// A rectangle whose corners are rounded by ellipses `round.cx` x `round.cy` (a plain rectangle
// when either is 0), covering exactly the pixels of `rc`.
UniqueRegion MakeRoundRegion(const Rect& rc, Size round);

}  // namespace kit
