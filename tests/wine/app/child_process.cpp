/*
 * Starts a program as a child process and writes the registry values under which Wine runs it. A
 * test creates a ScopedAppDefault, checks IsSet, and calls RunChild while that object still lives,
 * because its destructor deletes the key again.
 */
#include "child_process.h"

#include <windows.h>

namespace apptest {

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

int RunChild(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own modifiable buffer.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  // Stays -1 on a timeout: the exit code 1 given to TerminateProcess is not read back.
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

ScopedAppDefault::ScopedAppDefault(const wchar_t* program, const wchar_t* subkey,
                                   const wchar_t* name, const wchar_t* value)
    : m_programKey(std::wstring(L"Software\\Wine\\AppDefaults\\") + program) {
  std::wstring key = m_programKey;
  if (subkey) key += std::wstring(L"\\") + subkey;
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD bytes = static_cast<DWORD>((lstrlenW(value) + 1) * sizeof(wchar_t));
  // Set only when both the key and the value were written; an early return above leaves it false.
  m_set = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes) ==
          ERROR_SUCCESS;
  RegCloseKey(handle);
}

ScopedAppDefault::~ScopedAppDefault() {
  // Deletes the program's whole key, including values that other live objects set for the same
  // program.
  RegDeleteTreeW(HKEY_CURRENT_USER, m_programKey.c_str());
}

}  // namespace apptest
