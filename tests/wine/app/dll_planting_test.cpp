#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "tests/wine/common/scratch_folder.h"

namespace {

using apptest::kProbe;
constexpr wchar_t kMarkerDll[] = L"planted_marker.dll";
// Wine prefers its own DLLs; "native,builtin" makes it search the program's folder first, as
// Windows does, so that a planted copy would really be loaded.
constexpr wchar_t kPreferPlanted[] = L"native,builtin";

using ph_test::Exists;

// A download folder with the probe and a planted DLL of each name beside it.
class PlantedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Made());
    const std::wstring own = apptest::OwnFolder();
    ASSERT_TRUE(CopyFileW((own + kProbe).c_str(), (m_folder / kProbe).c_str(), FALSE));
    for (const wchar_t* name : kNames) {
      ASSERT_TRUE(CopyFileW((own + kMarkerDll).c_str(), (m_folder / name).c_str(), FALSE));
    }
  }
  std::wstring Marker(const wchar_t* name) const { return m_folder / name + L".loaded"; }
  int Probe(const wchar_t* mode, const wchar_t* name) {
    return apptest::RunChild(m_folder / kProbe, {mode, name});
  }

  static constexpr const wchar_t* kNames[] = {L"d3d9.dll", L"version.dll", L"wininet.dll"};
  ph_test::ScratchFolder m_folder{ph_test::TempFolder() + L"ph-planting"};
  apptest::ScopedAppDefault m_d3d9{kProbe, L"DllOverrides", L"d3d9", kPreferPlanted};
  apptest::ScopedAppDefault m_version{kProbe, L"DllOverrides", L"version", kPreferPlanted};
  apptest::ScopedAppDefault m_wininet{kProbe, L"DllOverrides", L"wininet", kPreferPlanted};
};

TEST_F(PlantedFolder, APlainLoadTakesThePlantedCopy) {
  // Shows that the planted DLLs are live: otherwise the next test would prove nothing.
  for (const wchar_t* name : kNames) {
    EXPECT_EQ(Probe(L"load-plain", name), 0);
    EXPECT_TRUE(Exists(Marker(name))) << "planted copy not loaded: " << static_cast<const void*>(name);
  }
}

TEST_F(PlantedFolder, TheSystemFolderLoadIgnoresThePlantedCopy) {
  for (const wchar_t* name : kNames) {
    EXPECT_EQ(Probe(L"load-system", name), 0);
    EXPECT_FALSE(Exists(Marker(name))) << "planted copy loaded: " << static_cast<const void*>(name);
  }
}

TEST(HardenedStart, LoadsNoneOfTheDllsOnlyTheInstallNeeds) {
  // Each DLL of the run-time functions is loaded when one of its functions is first asked for,
  // not when the start asks for its own two.
  EXPECT_EQ(apptest::RunChild(apptest::OwnFolder() + kProbe, {L"start"}), 0);
}

}  // namespace
