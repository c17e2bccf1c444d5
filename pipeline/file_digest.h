// Reading a whole file through an open handle, for its SHA-256 and for the launch copy.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "pipeline/sha256.h"

namespace ph {

// Reads the file from its first byte to its end in large blocks, hashing each and handing it
// to `sink` (when given). Empty when a read fails or the sink refuses a block.
std::optional<Sha256Digest> DigestFromStart(
    HANDLE file, const std::function<bool(const char* data, DWORD size)>& sink = nullptr);

}  // namespace ph
