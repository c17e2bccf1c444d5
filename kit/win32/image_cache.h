// The images of one window, kept under the name asked for (the scale-variant name). A change of
// the window's scale drops them all. The pixels themselves are decoded once per archive member
// for the whole process, when a window first draws them, and shared by every window that asks
// again, at any later scale change.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/values.h"
#include "kit/core/pixel_surface.h"

namespace kit {

class ResourceStore;

class ImageCache {
 public:
  explicit ImageCache(const ResourceStore& store) : m_store(store) {}

  // The image for a member name at a scale: the variant if the archive has it, else the base
  // image; nullptr when neither exists or decodes.
  const PixelImage* Get(std::wstring_view name, int scale);
  // The image's part `source` resampled to `width` x `height`, kept for the next paint.
  const PixelImage* GetSized(std::wstring_view name, int scale, const Rect& source, int width,
                             int height);
  void Clear() { m_entries.clear(); }

 private:
  struct Sized {
    Rect source;
    PixelImage image;
  };
  struct Entry {
    std::shared_ptr<const PixelImage> image;  // nullptr: missing or undecodable
    std::vector<Sized> sized;           // a few recent sizes, most recent last
  };
  Entry* Find(std::wstring_view name, int scale);

  const ResourceStore& m_store;
  std::map<std::wstring, Entry, std::less<>> m_entries;
};

}  // namespace kit
