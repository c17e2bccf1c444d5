// The vendor server's two built-in addresses, on the host compiled into the program.
#pragma once

#include <string>

namespace ph {

// https://<server>/pixelharbour_version.json
std::wstring ManifestAddress();

// https://<server>/installer/pixelharbour-1.2.0.1-official-setup.exe, used when the manifest
// gives no address.
std::wstring FallbackDownloadAddress();

}  // namespace ph
