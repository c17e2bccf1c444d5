/*
 * Keeps one download record as three values under a single registry key, with reading and writing
 * both naming the same 32-bit view so that they meet at the same place. Reading gives a record
 * only when all three values are present with the expected type and an acceptable size. Writing
 * clears the digest before touching the other values and sets it last, and reading without a
 * digest yields nothing.
 */
#include "pipeline/verified_download_store.h"

#include <windows.h>

#include <vector>

#include "common/system_handles.h"

namespace ph {

namespace {

constexpr wchar_t kAddressValue[] = L"VerifiedAddress";
constexpr wchar_t kSizeValue[] = L"VerifiedSize";
constexpr wchar_t kDigestValue[] = L"VerifiedSha256";
constexpr REGSAM kView = KEY_WOW64_32KEY;
constexpr DWORD kMaxAddressBytes = 64 * 1024;

// Takes fixed-size values only: a larger one makes the query fail with ERROR_MORE_DATA, a shorter
// one is caught by the length comparison.
bool ReadValue(HKEY key, const wchar_t* name, DWORD expectedType, void* data, DWORD size) {
  DWORD type = 0;
  DWORD length = size;
  return RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &length) ==
             ERROR_SUCCESS &&
         type == expectedType && length == size;
}

}  // namespace

std::optional<VerifiedDownload> ReadVerifiedDownload() {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVerifiedDownloadKey, 0, KEY_QUERY_VALUE | kView, &raw) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const RegistryKeyHandle key(raw);
  VerifiedDownload record;
  if (!ReadValue(key.get(), kSizeValue, REG_QWORD, &record.size, sizeof record.size) ||
      !ReadValue(key.get(), kDigestValue, REG_BINARY, record.sha256.data(),
                 static_cast<DWORD>(record.sha256.size()))) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key.get(), kAddressValue, nullptr, &type, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      type != REG_SZ || bytes == 0 || bytes > kMaxAddressBytes) {
    return std::nullopt;
  }
  // Registry strings need not end in a null, so one element more than the data is reserved: 6
  // bytes of unterminated text get 4 elements, the last one null.
  std::vector<wchar_t> address(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), kAddressValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(address.data()), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  address.back() = L'\0';
  // Assigning from the pointer stops at the first null, which keeps the stored terminator out of
  // the exact address comparison.
  record.address = address.data();
  return record;
}

bool WriteVerifiedDownload(const VerifiedDownload& record) {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVerifiedDownloadKey, 0, nullptr, 0,
                      KEY_SET_VALUE | kView, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const RegistryKeyHandle key(raw);
  // REG_SZ data counts its terminating null. Below, a first write finds no digest to delete, and
  // that error must not stop the rest.
  const DWORD addressBytes = static_cast<DWORD>((record.address.size() + 1) * sizeof(wchar_t));
  // The digest last: a record cut short matches no file.
  return RegDeleteValueW(key.get(), kDigestValue) != ERROR_ACCESS_DENIED &&
         RegSetValueExW(key.get(), kAddressValue, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(record.address.c_str()), addressBytes) ==
             ERROR_SUCCESS &&
         RegSetValueExW(key.get(), kSizeValue, 0, REG_QWORD,
                        reinterpret_cast<const BYTE*>(&record.size), sizeof record.size) ==
             ERROR_SUCCESS &&
         RegSetValueExW(key.get(), kDigestValue, 0, REG_BINARY, record.sha256.data(),
                        static_cast<DWORD>(record.sha256.size())) == ERROR_SUCCESS;
}

}  // namespace ph
