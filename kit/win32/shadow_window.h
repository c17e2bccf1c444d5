// The drop shadow of a window: a click-through layered popup owned by the window, just behind
// it, covering the window's rectangle grown by the shadow size, drawn from the shadow image as
// a nine-grid frame (middle left empty) with per-pixel alpha. Shown only while the window is
// visible and neither minimised nor maximised.
#pragma once

#include <windows.h>

#include "kit/core/values.h"
#include "kit/win32/handles.h"

namespace kit {

class ImageCache;

class ShadowWindow {
 public:
  ShadowWindow() = default;
  ShadowWindow(const ShadowWindow&) = delete;
  ShadowWindow& operator=(const ShadowWindow&) = delete;

  // The shadow that `owner` is to have; the popup itself is made by Start.
  void Configure(HWND owner, const ImageSpec& image, int size, const Rect& corner);
  // Configured, not started yet.
  bool IsPending() const { return m_owner != nullptr && !m_started; }
  // Makes the popup, which from now on follows its owner. The owner calls it once its first
  // frame is on the screen: making and drawing the shadow must not delay that frame.
  void Start();
  // Follows the owner's place, size and visibility; redraws when the size changed or `redraw`.
  void Update(bool redraw = false);
  void Destroy() {
    m_window.reset();
    m_owner = nullptr;
    m_started = false;
  }
  HWND GetHWND() const { return m_window.get(); }  // nullptr until started
  // The image is looked up at the owner's scale in its cache; called when the scale changed.
  void SetImageSource(ImageCache* images, int scale) {
    m_images = images;
    m_scale = scale;
  }

 private:
  bool Draw(int width, int height);

  UniqueWindow m_window;
  HWND m_owner = nullptr;
  bool m_started = false;
  ImageSpec m_image;
  int m_size = 0;
  Rect m_corner;
  ImageCache* m_images = nullptr;
  int m_scale = 100;
  Size m_drawn;
  DibCanvas m_canvas;
};

// The window class of shadow popups.
inline constexpr wchar_t kShadowWindowClass[] = L"KitShadowWindow";

}  // namespace kit
