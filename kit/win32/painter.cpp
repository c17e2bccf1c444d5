#include "kit/win32/painter.h"

#include <vector>

#include "kit/core/window_model.h"
#include "kit/core/pixel_surface.h"

namespace kit {
namespace {

RECT ToRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The rectangles that make up a region, for the blend loops.
std::vector<Rect> RegionRects(HRGN region) {
  // The first GetRegionData call only asks for the size, the second fills the buffer. An empty
  // region or a failed call gives no rectangles, so the callers' loops draw nothing.
  std::vector<Rect> rects;
  const DWORD size = ::GetRegionData(region, 0, nullptr);
  if (size == 0) return rects;
  std::vector<unsigned char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (::GetRegionData(region, size, data) == 0) return rects;
  const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) rects.push_back(Rect{r[i].left, r[i].top, r[i].right, r[i].bottom});
  return rects;
}

// Whether the first operation is an opaque, square fill over the whole area: then nothing
// shows of what lies beneath it, and the area need not be cleared first.
bool FirstCoversArea(const PaintList& ops, const Rect& area) {
  if (ops.empty()) return false;
  const PaintOp& first = ops.front();
  const auto* fill = std::get_if<FillOp>(&first.op);
  if (fill == nullptr || (fill->argb >> 24) != 0xFF) return false;
  if (fill->round.cx > 0 && fill->round.cy > 0) return false;
  if (first.roundClip.cx > 0 && first.roundClip.cy > 0) return false;
  return Intersect(Intersect(fill->rect, first.clip), area) == area;
}

PixelSurface SurfaceOf(const DibCanvas& canvas) {
  return PixelSurface{canvas.Pixels(), canvas.Width(), canvas.Height(), canvas.Width()};
}

// Where one operation may draw: its clip, narrowed to the control's rounded outline.
class OpClip {
 public:
  explicit OpClip(const PaintOp& op) {
    m_region.reset(::CreateRectRgn(op.clip.left, op.clip.top, op.clip.right, op.clip.bottom));
    // The rounding follows the whole control, not the clip: with a control of 100 x 100 and a clip
    // over its top-left 50 x 50, only that one corner is cut. Both radii must be positive,
    // otherwise the clip stays rectangular.
    if (op.roundClip.cx > 0 && op.roundClip.cy > 0) Narrow(MakeRoundRegion(op.controlRect, op.roundClip));
  }
  // Can only shrink the clip. It takes ownership of the shape, which is freed on return, and a
  // null shape leaves the clip as it was.
  void Narrow(UniqueRegion shape) {
    if (shape) ::CombineRgn(m_region.get(), m_region.get(), shape.get(), RGN_AND);
  }
  HRGN get() const { return m_region.get(); }
  std::vector<Rect> Rects() const { return RegionRects(m_region.get()); }

 private:
  UniqueRegion m_region;
};

}  // namespace

UniqueRegion MakeRoundRegion(const Rect& rc, Size round) {
  if (round.cx <= 0 || round.cy <= 0) {
    return UniqueRegion(::CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom));
  }
  // GDI leaves out the right and bottom edges of a rounded region: one more pixel each way
  // covers the rectangle, and the square cut keeps nothing beyond it.
  UniqueRegion shape(
      ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, round.cx, round.cy));
  UniqueRegion square(::CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom));
  if (shape && square) ::CombineRgn(shape.get(), shape.get(), square.get(), RGN_AND);
  return shape;
}

void Painter::Paint(DibCanvas& canvas, const Rect& area, const PaintList& ops) {
  const PixelSurface surface = SurfaceOf(canvas);
  // A fresh buffer is black where nothing paints, as GDI's are.
  if (!FirstCoversArea(ops, area)) FillArea(surface, area, 0xFF000000u);
  for (const PaintOp& op : ops) {
    if (const auto* fill = std::get_if<FillOp>(&op.op)) {
      PaintFill(canvas, op, *fill);
    } else if (const auto* image = std::get_if<ImageOp>(&op.op)) {
      PaintImage(canvas, op, *image);
    } else if (const auto* text = std::get_if<TextOp>(&op.op)) {
      PaintText(canvas, op, *text);
    } else if (const auto* border = std::get_if<BorderOp>(&op.op)) {
      PaintBorder(canvas, op, *border);
    }
  }
  ::GdiFlush();
}

void Painter::PaintFill(DibCanvas& canvas, const PaintOp& op, const FillOp& fill) {
  OpClip clip(op);
  // The fill's own rounding comes on top of the control's. The rectangles of a region never
  // overlap, so no pixel is filled twice, which matters for translucent colours.
  clip.Narrow(MakeRoundRegion(fill.rect, fill.round));
  ::GdiFlush();
  const PixelSurface surface = SurfaceOf(canvas);
  for (const Rect& r : clip.Rects()) FillArea(surface, r, fill.argb);
}

void Painter::PaintImage(DibCanvas& canvas, const PaintOp& op, const ImageOp& image) {
  const int scale = m_model.GetScale();
  // Candidates are tried in order, and the first whose file can be had is the only one drawn. A
  // part that fails to scale later does not bring in the next candidate.
  for (const ImageSpec& imageSpec : image.candidates) {
    const PixelImage* whole = m_images.Get(imageSpec.file, scale);
    if (whole == nullptr) continue;
    const Rect source = imageSpec.source.value_or(Rect{0, 0, whole->width, whole->height});
    OpClip clip(op);
    ::GdiFlush();
    const PixelSurface surface = SurfaceOf(canvas);
    const std::vector<Rect> rects = clip.Rects();
    auto draw = [&](const Rect& dest, const Rect& part) {
      if (dest.IsEmpty() || part.IsEmpty()) return;
      // The part is scaled to the full destination size, not to the clipped piece, so a partial
      // repaint shows the same pixels as a full one. Clipping happens in the blend below, with the
      // image still anchored at the destination's top-left.
      const PixelImage* sized = m_images.GetSized(imageSpec.file, scale, part, dest.Width(), dest.Height());
      if (sized == nullptr) return;
      for (const Rect& r : rects) BlendImage(surface, *sized, Point{dest.left, dest.top}, r, imageSpec.fade);
    };
    const Rect& c = imageSpec.corner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
      draw(image.rect, source);
    } else {
      // Nine-grid: corners at their size, edges and middle stretched.
      const Rect& d = image.rect;
      // Cell edges for three columns and three rows. With a target 0 to 100, a source 0 to 30 and
      // left and right corners of 10, dx is 0, 10, 90, 100 and sx is 0, 10, 20, 30: the middle
      // column stretches from 10 to 80 pixels.
      const int dx[4] = {d.left, d.left + c.left, d.right - c.right, d.right};
      const int dy[4] = {d.top, d.top + c.top, d.bottom - c.bottom, d.bottom};
      const int sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
      const int sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
          draw(Rect{dx[col], dy[row], dx[col + 1], dy[row + 1]},
               Rect{sx[col], sy[row], sx[col + 1], sy[row + 1]});
        }
      }
    }
    return;
  }
}

void Painter::PaintText(DibCanvas& canvas, const PaintOp& op, const TextOp& text) {
  if (text.text.empty()) return;
  HDC dc = canvas.Dc();
  // The device context gets a copy of this region and keeps it after the call, so the clip is
  // reset at the end; otherwise later text would be confined to it.
  OpClip clip(op);
  ::SelectClipRgn(dc, clip.get());
  SelectedObject font(dc, m_fonts.Get(m_model.ResolveFont(text.fontId), m_model.GetScale()));
  ::SetBkMode(dc, TRANSPARENT);
  // The value is 0xRRGGBB but a COLORREF holds red in its low byte: 0x336699 becomes 0x00996633.
  const uint32_t rgb = text.rgb;
  ::SetTextColor(dc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter. DT_VCENTER
  // takes effect only together with DT_SINGLELINE.
  UINT format = DT_NOPREFIX;
  if (text.singleLine) format |= DT_SINGLELINE;
  if (text.verticalCenter) format |= DT_VCENTER;
  if (text.endEllipsis) format |= DT_END_ELLIPSIS;
  switch (text.align) {
    case HAlign::Left: format |= DT_LEFT; break;
    case HAlign::Center: format |= DT_CENTER; break;
    case HAlign::Right: format |= DT_RIGHT; break;
  }
  RECT rc = ToRect(text.rect);
  ::DrawTextW(dc, text.text.c_str(), static_cast<int>(text.text.size()), &rc, format);
  ::SelectClipRgn(dc, nullptr);
}

void Painter::PaintBorder(DibCanvas& canvas, const PaintOp& op, const BorderOp& border) {
  OpClip clip(op);
  UniqueRegion outline;
  if (border.perSide) {
    const Rect& r = border.rect;
    const Rect& s = border.sides;
    // CombineRgn needs an existing destination, so the union starts from an empty region. Joining
    // the strips first means corners shared by two sides are painted once.
    outline.reset(::CreateRectRgn(0, 0, 0, 0));
    const Rect parts[4] = {{r.left, r.top, r.left + s.left, r.bottom},
                           {r.left, r.top, r.right, r.top + s.top},
                           {r.right - s.right, r.top, r.right, r.bottom},
                           {r.left, r.bottom - s.bottom, r.right, r.bottom}};
    for (const Rect& p : parts) {
      if (p.IsEmpty()) continue;
      UniqueRegion part(::CreateRectRgn(p.left, p.top, p.right, p.bottom));
      ::CombineRgn(outline.get(), outline.get(), part.get(), RGN_OR);
    }
  } else {
    // The band along the inside of the (rounded) outline.
    outline = MakeRoundRegion(border.rect, border.round);
    const int w = border.width;
    const Rect inner{border.rect.left + w, border.rect.top + w, border.rect.right - w,
                     border.rect.bottom - w};
    // A border too thick to leave an inside fills the whole shape: a 10 pixel square with width 5
    // has an inner rectangle from 5 to 5, so no hole is cut.
    if (!inner.IsEmpty()) {
      // The rounding is an ellipse's full width and height, so it loses the border width twice: 10
      // with a border of 2 becomes 6. It stops at 1, and a square outline keeps a square hole.
      const Size innerRound{border.round.cx > 0 ? std::max(1, border.round.cx - 2 * w) : 0,
                            border.round.cy > 0 ? std::max(1, border.round.cy - 2 * w) : 0};
      UniqueRegion hole = MakeRoundRegion(inner, innerRound);
      ::CombineRgn(outline.get(), outline.get(), hole.get(), RGN_DIFF);
    }
  }
  clip.Narrow(std::move(outline));
  ::GdiFlush();
  const PixelSurface surface = SurfaceOf(canvas);
  for (const Rect& r : clip.Rects()) FillArea(surface, r, border.argb);
}

}  // namespace kit
