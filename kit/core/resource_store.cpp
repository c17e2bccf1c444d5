/*
 * Holds one archive for the process and reads members from it by name. Register has to come first:
 * until it has opened an archive, reads return nothing and Exists returns false.
 */
#include "kit/core/resource_store.h"

namespace kit {

ResourceStore& ResourceStore::Process() {
  static ResourceStore store;
  return store;
}

bool ResourceStore::Register(const void* data, size_t size) {
  if (m_registered || data == nullptr || size == 0) return false;
  // Set before opening, so bytes that do not open as an archive still use up the one chance, while
  // a null or empty call does not.
  m_registered = true;
  m_archive = ZipArchive::Open(data, size);
  return m_archive.has_value();
}

std::optional<std::string> ResourceStore::ReadLayout(std::wstring_view name) const {
  if (!m_archive) return std::nullopt;
  const ZipArchive::Entry* entry = m_archive->Find(name);
  if (entry == nullptr || entry->uncompressedSize == 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = m_archive->Read(*entry, kMaxLayoutBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<uint8_t>> ResourceStore::ReadImage(std::wstring_view name) const {
  if (!m_archive) return std::nullopt;
  const ZipArchive::Entry* entry = m_archive->Find(name);
  if (entry == nullptr) return std::nullopt;
  return m_archive->Read(*entry, kMaxImageBytes);
}

bool ResourceStore::Exists(std::wstring_view name) const {
  return m_archive && m_archive->Find(name) != nullptr;
}

}  // namespace kit
