#include <windows.h>

#include "common/trace.h"
#include "location/install_location.h"
#include "location/install_path_rules.h"
#include "location/location_trace.h"

namespace ph {
namespace {

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::wstring ReadRegistryInstallDir() {
  RegistryKey key;
  LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kInstallDirKey, 0, KEY_READ, key.Receive());
  if (status != ERROR_SUCCESS) {
    *key.Receive() = nullptr;  // nothing was opened
    TraceText(TraceLine(trace_lead::kRegOpenFailed, static_cast<std::int32_t>(status)).c_str());
    return std::wstring();
  }

  wchar_t buffer[kInstallDirBufferChars] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  status = RegQueryValueExW(key.Get(), kInstallDirValue, nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &size);
  if (status != ERROR_SUCCESS) {
    TraceText(TraceLine(trace_lead::kRegQueryFailed, static_cast<std::int32_t>(status)).c_str());
    return std::wstring();
  }
  // Any other type counts as absent; environment references are not expanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();

  // Data that fills all 520 bytes carries no terminator: the text stops at the buffer's end.
  std::wstring text = BufferText(buffer, kInstallDirBufferChars);
  TraceText(TraceLine(trace_lead::kRegRead, text).c_str());
  return text;
}

}  // namespace ph
