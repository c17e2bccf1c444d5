/*
 * Keeps a layered popup in step with its owner: Configure only records what to show, Start creates
 * the popup, and Update hides, places or repaints it. Draw composes the frame in a canvas in
 * memory and hands it over with UpdateLayeredWindow, so painting needs no WM_PAINT. m_drawn holds
 * the size last handed over; Update compares against it, so a mere move costs no repaint.
 */
#include "kit/win32/shadow_window.h"

#include <algorithm>

#include "kit/win32/image_cache.h"
#include "kit/core/pixel_surface.h"
#include "kit/core/window_geometry.h"

namespace kit {
namespace {

bool RegisterShadowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kShadowWindowClass;
  return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Rect WindowRectOf(HWND window) {
  RECT rc{};
  ::GetWindowRect(window, &rc);
  return Rect{rc.left, rc.top, rc.right, rc.bottom};
}

}  // namespace

void ShadowWindow::Configure(HWND owner, const ImageSpec& image, int size, const Rect& corner) {
  m_window.reset();
  m_owner = owner;
  m_started = false;
  m_image = image;
  m_size = size;
  m_corner = corner;
  m_drawn = Size{};
}

void ShadowWindow::Start() {
  if (m_owner == nullptr || m_started || !RegisterShadowClass()) return;
  m_window.reset(::CreateWindowExW(
      WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kShadowWindowClass,
      L"", WS_POPUP, 0, 0, 0, 0, m_owner, nullptr, ::GetModuleHandleW(nullptr), nullptr));
  // After a failed creation this stays false, so IsPending still holds and Start can be called
  // again.
  m_started = static_cast<bool>(m_window);
  Update(true);
}

void ShadowWindow::Update(bool redraw) {
  if (!m_window || !m_started) return;
  HWND shadow = m_window.get();
  const bool show = ::IsWindowVisible(m_owner) && !::IsIconic(m_owner) && !::IsZoomed(m_owner);
  if (!show) {
    if (::IsWindowVisible(shadow)) ::ShowWindow(shadow, SW_HIDE);
    return;
  }
  const Rect rc = ShadowRect(WindowRectOf(m_owner), m_size);
  if (rc.IsEmpty()) return;
  if (redraw || m_drawn.cx != rc.Width() || m_drawn.cy != rc.Height()) {
    // A failed Draw leaves m_drawn at the old size, so a resize is tried again at the next Update.
    if (!Draw(rc.Width(), rc.Height())) return;
  }
  // Directly behind the owner, in the owner's place.
  ::SetWindowPos(shadow, m_owner, rc.left, rc.top, rc.Width(), rc.Height(),
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool ShadowWindow::Draw(int width, int height) {
  if (!m_canvas.Resize(width, height)) return false;
  const PixelSurface surface{m_canvas.Pixels(), width, height, width};
  // Zero is fully transparent. The cells are blended over it and the middle is left alone, so old
  // pixels would show through.
  for (int y = 0; y < height; ++y) std::fill(surface.Row(y), surface.Row(y) + width, 0u);
  // Without an image the transparent canvas is still handed over and its size recorded; an image
  // that turns up later needs Update(true).
  const PixelImage* image = m_images != nullptr ? m_images->Get(m_image.file, m_scale) : nullptr;
  if (image != nullptr) {
    const Rect all{0, 0, width, height};
    for (const NineGridCell& cell :
         NineGridFrame(Size{image->width, image->height}, all, m_corner)) {
      if (cell.dest.IsEmpty()) continue;
      const PixelImage* part = m_images->GetSized(m_image.file, m_scale, cell.source,
                                                  cell.dest.Width(), cell.dest.Height());
      if (part != nullptr) BlendImage(surface, *part, Point{cell.dest.left, cell.dest.top}, all);
    }
  }
  POINT origin{0, 0};
  SIZE size{width, height};
  // A constant alpha of 255 leaves the per-pixel alpha unchanged; AC_SRC_ALPHA requires
  // premultiplied colours.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const Rect target = ShadowRect(WindowRectOf(m_owner), m_size);
  POINT at{target.left, target.top};
  if (!::UpdateLayeredWindow(m_window.get(), nullptr, &at, &size, m_canvas.Dc(), &origin, 0,
                             &blend, ULW_ALPHA)) {
    return false;
  }
  m_drawn = Size{width, height};
  return true;
}

}  // namespace kit
