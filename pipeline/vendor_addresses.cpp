/*
 * Joins the https scheme, the compiled-in server name and a fixed path into a new string on each
 * call.
 */
#include "pipeline/vendor_addresses.h"

#include "common/build_settings.h"

namespace ph {

std::wstring ManifestAddress() {
  return std::wstring(L"https://") + settings::kServer + L"/pixelharbour_version.json";
}

std::wstring FallbackDownloadAddress() {
  return std::wstring(L"https://") + settings::kServer +
         L"/installer/pixelharbour-1.2.0.1-official-setup.exe";
}

}  // namespace ph
