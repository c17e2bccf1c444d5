// Child processes of the Wine tests, and Wine's per-program settings that they read at start.
#pragma once

#include <string>
#include <vector>

namespace apptest {

// The probe program built beside the tests.
inline constexpr wchar_t kProbe[] = L"app_probe.exe";

// The folder of the running test program, with a trailing backslash.
std::wstring OwnFolder();

// Starts `program` with `arguments` (each quoted), waits up to a minute and returns its exit
// code; -1 when it could not be started or did not end.
int RunChild(const std::wstring& program, const std::vector<std::wstring>& arguments);

// One value under HKCU\Software\Wine\AppDefaults\<program>[\<subkey>] for the test's duration:
// Wine applies it to every process of that program started meanwhile. The program's key is
// removed when the value goes.
class ScopedAppDefault {
 public:
  ScopedAppDefault(const wchar_t* program, const wchar_t* subkey, const wchar_t* name,
                   const wchar_t* value);
  ~ScopedAppDefault();
  ScopedAppDefault(const ScopedAppDefault&) = delete;
  ScopedAppDefault& operator=(const ScopedAppDefault&) = delete;
  bool IsSet() const { return m_set; }

 private:
  std::wstring m_programKey;
  bool m_set = false;
};

}  // namespace apptest
