#include <windows.h>

#include "common/system_handles.h"
#include "common/trace.h"
#include "location/install_location.h"
#include "location/install_path_rules.h"
#include "location/location_trace.h"

namespace ph {
namespace {

// The key is received into a local and owned only when the call succeeded: what a failed call
// leaves in its out-parameter is not a key.
RegistryKeyHandle OpenKey(HKEY root, const wchar_t* path, REGSAM access, LONG& status) {
  HKEY opened = nullptr;
  status = RegOpenKeyExW(root, path, 0, access, &opened);
  return status == ERROR_SUCCESS ? RegistryKeyHandle(opened) : RegistryKeyHandle();
}

}  // namespace

std::wstring ReadRegistryInstallDir() {
  LONG status = ERROR_SUCCESS;
  const RegistryKeyHandle key = OpenKey(HKEY_CURRENT_USER, kInstallDirKey, KEY_READ, status);
  if (!key) {
    TraceText(TraceLine(trace_lead::kRegOpenFailed, static_cast<std::int32_t>(status)).c_str());
    return std::wstring();
  }

  // Read by hand, not by RegGetValueW: the value is taken as a fixed 520-byte read, its last
  // character possibly unterminated, and a failed query's status goes to the trace.
  wchar_t buffer[kInstallDirBufferChars] = {};
  DWORD type = REG_NONE;
  DWORD size = sizeof(buffer);
  status = RegQueryValueExW(key.get(), kInstallDirValue, nullptr, &type,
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
