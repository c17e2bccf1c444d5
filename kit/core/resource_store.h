// The skin archive registered for the whole process, and the reads that windows make from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/zip_archive.h"

namespace kit {

class ResourceStore {
 public:
  // The process-wide store that Win32 start-up registers the skin in.
  static ResourceStore& Process();

  // Copies the bytes and opens the archive before returning. Only the first call with bytes
  // counts (true when it opened an archive); every later call is ignored and returns false.
  bool Register(const void* data, size_t size);

  // A layout member's text: nothing when missing, empty, of kMaxLayoutBytes or more, or not
  // inflatable.
  std::optional<std::string> ReadLayout(std::wstring_view name) const;
  // An image member's raw bytes (PNG); nothing when missing or not inflatable.
  std::optional<std::vector<uint8_t>> ReadImage(std::wstring_view name) const;
  bool Exists(std::wstring_view name) const;

  static constexpr size_t kMaxLayoutBytes = 4194304;   // 4,194,305 bytes or more are refused
  static constexpr size_t kMaxImageBytes = 64u << 20;  // guards against inflating a bomb

 private:
  bool m_registered = false;
  std::optional<ZipArchive> m_archive;
};

}  // namespace kit
