/*
 * Checks that both vendor addresses are built from the configured server.
 */
#include "pipeline/vendor_addresses.h"

#include <gtest/gtest.h>

#include <string>

#include "common/build_settings.h"

namespace ph {
namespace {

TEST(VendorAddresses, BothUseTheConfiguredServerOverHttps) {
  const std::wstring server = settings::kServer;
  // The expected addresses use the same setting, so an empty server would otherwise go unnoticed.
  ASSERT_FALSE(server.empty());
  EXPECT_EQ(ManifestAddress(), L"https://" + server + L"/pixelharbour_version.json");
  EXPECT_EQ(FallbackDownloadAddress(),
            L"https://" + server + L"/installer/pixelharbour-1.2.0.1-official-setup.exe");
}

}  // namespace
}  // namespace ph
