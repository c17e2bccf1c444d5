// Runs a program of the test's own folder as a child process and waits for it.
#pragma once

#include <string>
#include <vector>

namespace apptest {

// The folder of the running test program, with a trailing backslash.
std::wstring OwnFolder();

// Starts `program` with `arguments` (quoted as needed), waits up to a minute and returns its
// exit code; -1 when it could not be started or did not end.
int RunChild(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Sets an environment variable for children started from now on; restores it when destroyed.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const std::wstring& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring m_name;
  std::wstring m_old;
  bool m_hadOld = false;
};

}  // namespace apptest
