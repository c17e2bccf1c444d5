/*
 * Turns encoded image bytes into premultiplied 32-bit pixels through a chain of WIC objects: a
 * stream over the caller's memory, a decoder picked from the content, its first frame and a format
 * converter. A failure at any step ends in nullopt, and the smart pointers release what was built
 * so far.
 */
#include "tools/wic_decoder/wic_decoder.h"

#include <wincodec.h>
#include <windows.h>

#include <limits>

#include "kit/win32/handles.h"

namespace wic {
namespace {

// Also keeps the size arithmetic within 32 bits: 16384 * 4 * 16384 is 2^30 bytes, which fits a
// UINT.
constexpr UINT kMaxImageSide = 16384;

// Created on first use and never released: the process may uninitialise COM before static
// destructors run, and a Release then would call into an unloaded library.
IWICImagingFactory* ProcessFactory() {
  // The initialiser runs once, so a failed creation is remembered as null and later calls do not
  // try again.
  static IWICImagingFactory* const factory = [] {
    IWICImagingFactory* created = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&created)))) {
      return static_cast<IWICImagingFactory*>(nullptr);
    }
    return created;
  }();
  return factory;
}

}  // namespace

std::optional<kit::PixelImage> DecodeImageWithWic(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<DWORD>::max()) return std::nullopt;
  IWICImagingFactory* factory = ProcessFactory();
  if (factory == nullptr) return std::nullopt;
  kit::ComPtr<IWICStream> stream;
  // The stream reads the caller's buffer in place, without a copy, so bytes must outlive the
  // decoding; the size check above keeps the DWORD cast exact.
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size())))) {
    return std::nullopt;
  }
  kit::ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put()))) {
    return std::nullopt;
  }
  kit::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return std::nullopt;
  kit::ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 ||
      width > kMaxImageSide || height > kMaxImageSide) {
    return std::nullopt;
  }
  kit::PixelImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<size_t>(width) * height);
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height,
                                   reinterpret_cast<BYTE*>(image.pixels.data())))) {
    return std::nullopt;
  }
  // Alpha is the top byte of each pixel: 0x80402010 >> 24 gives 128, so that pixel clears the flag
  // and ends the scan.
  image.opaque = true;
  for (uint32_t p : image.pixels) {
    if ((p >> 24) != 255) {
      image.opaque = false;
      break;
    }
  }
  return image;
}

}  // namespace wic
