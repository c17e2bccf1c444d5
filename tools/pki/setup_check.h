// The worker's signature check on a file named by its path, for the tools and benchmarks: the
// worker itself checks only files it holds open.
#pragma once

#include <windows.h>

#include <string>

#include "common/system_handles.h"
#include "pipeline/trust.h"

namespace pki {

// Read access, shared with readers only: nobody can change the file while the handle is open.
inline ph::FileHandle OpenForVerification(const std::wstring& path) {
  return ph::FileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Opens the file with writers shut out, verifies it, closes it.
inline bool IsTrustedSetupAt(const std::wstring& path) {
  const ph::FileHandle file = OpenForVerification(path);
  return file && ph::IsTrustedSetup(file.get(), path, std::nullopt, std::nullopt);
}

}  // namespace pki
