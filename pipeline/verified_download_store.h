// Where the record of the last verified download is kept: the key
// HKLM\Software\Northquarry\Pixelharbour in the 32-bit view (the program is 32-bit; naming the
// view keeps the place fixed). Only administrators can write under HKLM\Software, unlike HKCU or
// the cache folder, and a registry value is replaced whole, so there is no file to redirect or
// to half-write.
#pragma once

#include <optional>

#include "pipeline/verified_download.h"

namespace ph {

inline constexpr wchar_t kVerifiedDownloadKey[] = L"Software\\Northquarry\\Pixelharbour";

// The record, or nothing when it is missing or malformed.
std::optional<VerifiedDownload> ReadVerifiedDownload();

// Replaces the record. False when it could not be written (the next run then downloads again).
bool WriteVerifiedDownload(const VerifiedDownload& record);

}  // namespace ph
