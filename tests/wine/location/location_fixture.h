// What the install-location tests share: the registry value they set, restored afterwards, the
// default folder put back, and where their scratch folder goes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location/install_path_rules.h"
#include "tests/wine/common/scratch_folder.h"

namespace ph_test {

// Each test's scratch folder (ScratchFolder) is made here, on C:.
inline constexpr wchar_t kLocationScratch[] = L"C:\\ph-location";

// Holds HKCU\Software\Northquarry\Pixelharbour as it was and puts it back: the value restored
// or deleted, the key deleted when the test made it.
class InstallDirValue {
 public:
  InstallDirValue() {
    HKEY key = nullptr;
    m_keyExisted = RegOpenKeyExW(HKEY_CURRENT_USER, ph::kInstallDirKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (m_keyExisted) {
      DWORD size = 0;
      if (RegQueryValueExW(key, ph::kInstallDirValue, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS) {
        m_saved.resize(size);
        m_valueExisted = RegQueryValueExW(key, ph::kInstallDirValue, nullptr, &m_type, m_saved.data(), &size) ==
                        ERROR_SUCCESS;
        m_saved.resize(size);
      }
      RegCloseKey(key);
    }
  }
  ~InstallDirValue() {
    if (m_valueExisted) {
      SetRaw(m_type, m_saved.data(), static_cast<DWORD>(m_saved.size()));
    } else {
      RemoveValue();
      if (!m_keyExisted) RegDeleteKeyW(HKEY_CURRENT_USER, ph::kInstallDirKey);
    }
  }
  InstallDirValue(const InstallDirValue&) = delete;
  InstallDirValue& operator=(const InstallDirValue&) = delete;

  void SetRaw(DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, ph::kInstallDirKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, ph::kInstallDirValue, 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The text with its terminating null, as a program writes it.
  void SetText(const std::wstring& text, DWORD type = REG_SZ) {
    SetRaw(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  void RemoveValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ph::kInstallDirKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, ph::kInstallDirValue);
      RegCloseKey(key);
    }
  }
  void RemoveKey() {
    RemoveValue();
    RegDeleteKeyW(HKEY_CURRENT_USER, ph::kInstallDirKey);
  }

 private:
  bool m_keyExisted = false;
  bool m_valueExisted = false;
  DWORD m_type = REG_NONE;
  std::vector<BYTE> m_saved;
};

// The default folder is created by the resolution; a test removes it again when it was not
// there before.
class DefaultFolderGuard {
 public:
  DefaultFolderGuard() : m_existed(Exists(ph::kDefaultInstallDir)) {}
  ~DefaultFolderGuard() {
    if (!m_existed) RemoveDirectoryW(ph::kDefaultInstallDir);
  }
  DefaultFolderGuard(const DefaultFolderGuard&) = delete;
  DefaultFolderGuard& operator=(const DefaultFolderGuard&) = delete;

 private:
  bool m_existed;
};

}  // namespace ph_test
