// RAII owners for the Win32 handles the kit creates. They stay in the kit, beside the code that
// creates those handles, so that the kit stands alone; the program's own owners live in
// common/system_handles.h.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

#include "common/com_ptr.h"
#include "common/unique_handle.h"

namespace kit {

template <typename Traits>
using UniqueHandle = ph::UniqueHandle<Traits>;

template <typename H>
struct GdiObjectTraits : ph::NullIsInvalid<H> {
  static void Close(H h) { ::DeleteObject(h); }
};
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;

struct MemoryDcTraits : ph::NullIsInvalid<HDC> {
  static void Close(HDC h) { ::DeleteDC(h); }
};
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

struct WindowTraits : ph::NullIsInvalid<HWND> {
  static void Close(HWND h) {
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
};
using UniqueWindow = UniqueHandle<WindowTraits>;

// A window's (or the screen's) DC, released on scope exit.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
  ~WindowDc() {
    if (m_dc != nullptr) ::ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

// Selects an object into a DC and puts the previous one back on scope exit.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(::SelectObject(dc, object)) {}
  ~SelectedObject() { ::SelectObject(m_dc, m_old); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

template <typename T>
using ComPtr = ph::ComPtr<T>;

// A 32-bit top-down DIB section with its memory DC: the back buffer and the shadow's pixels.
class DibCanvas {
 public:
  DibCanvas() = default;
  ~DibCanvas() {
    if (m_dc && m_oldBitmap != nullptr) ::SelectObject(m_dc.get(), m_oldBitmap);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  // Recreates the bitmap when the size differs; false when it cannot be made.
  bool Resize(int width, int height);
  HDC Dc() const { return m_dc.get(); }
  uint32_t* Pixels() const { return m_pixels; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  UniqueMemoryDc m_dc;
  UniqueBitmap m_bitmap;
  HGDIOBJ m_oldBitmap = nullptr;
  uint32_t* m_pixels = nullptr;
  int m_width = 0;
  int m_height = 0;
};

inline bool DibCanvas::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (m_bitmap && width == m_width && height == m_height) return true;
  if (!m_dc) m_dc.reset(::CreateCompatibleDC(nullptr));
  if (!m_dc) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(m_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return false;
  HGDIOBJ old = ::SelectObject(m_dc.get(), bitmap.get());
  if (m_oldBitmap == nullptr) m_oldBitmap = old;
  m_bitmap = std::move(bitmap);
  m_pixels = static_cast<uint32_t*>(bits);
  m_width = width;
  m_height = height;
  return true;
}

}  // namespace kit
