#include "kit/win32/image_cache.h"

#include <utility>

#include "kit/core/resource_store.h"
#include "kit/win32/png_decoder.h"

namespace kit {
namespace {

// Enough for the states of one control at two sizes; older sizes are dropped first.
constexpr size_t kSizesPerImage = 4;

using DecodedMembers =
    std::map<std::pair<const ResourceStore*, std::wstring>, std::shared_ptr<const PixelImage>>;

// Decoded members of the process, keyed by store and member name; a member that is missing or
// does not decode is remembered as nullptr, so it is not read again either.
DecodedMembers& Decoded() {
  static DecodedMembers decoded;
  return decoded;
}

std::shared_ptr<const PixelImage> DecodedMember(const ResourceStore& store,
                                                const std::wstring& member) {
  DecodedMembers& decoded = Decoded();
  DecodedMembers::key_type key{&store, member};
  auto it = decoded.find(key);
  if (it == decoded.end()) {
    std::shared_ptr<const PixelImage> image;
    if (std::optional<std::vector<uint8_t>> bytes = store.ReadImage(member)) {
      if (std::optional<PixelImage> pixels = DecodeImage(*bytes)) {
        image = std::make_shared<const PixelImage>(std::move(*pixels));
      }
    }
    it = decoded.emplace(std::move(key), std::move(image)).first;
  }
  return it->second;
}

}  // namespace

ImageCache::Entry* ImageCache::Find(std::wstring_view name, int scale) {
  if (name.empty()) return nullptr;
  const std::wstring asked = ScaleVariantName(name, scale);
  auto it = m_entries.find(asked);
  if (it == m_entries.end()) {
    Entry entry;
    if (const std::optional<std::wstring> member = ResolveImageName(m_store, name, scale)) {
      entry.image = DecodedMember(m_store, *member);
    }
    it = m_entries.emplace(asked, std::move(entry)).first;
  }
  return &it->second;
}

const PixelImage* ImageCache::Get(std::wstring_view name, int scale) {
  Entry* entry = Find(name, scale);
  return entry != nullptr ? entry->image.get() : nullptr;
}

const PixelImage* ImageCache::GetSized(std::wstring_view name, int scale, const Rect& source,
                                       int width, int height) {
  Entry* entry = Find(name, scale);
  if (entry == nullptr || !entry->image) return nullptr;
  for (const Sized& s : entry->sized) {
    if (s.source == source && s.image.width == width && s.image.height == height) return &s.image;
  }
  PixelImage image = Resample(*entry->image, source, width, height);
  if (image.IsEmpty()) return nullptr;
  if (entry->sized.size() >= kSizesPerImage) entry->sized.erase(entry->sized.begin());
  entry->sized.push_back(Sized{source, std::move(image)});
  return &entry->sized.back().image;
}

}  // namespace kit
