/*
 * Checks the function table that Functions() returns: each listed entry must be non-null and must
 * lie in a module loaded from the system folder. A second test calls InternetOpenW,
 * InternetCloseHandle and InternetCrackUrlW and checks what they give back, without connecting to
 * a server.
 */
#include "pipeline/system_functions.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace ph::sys {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring ModuleFolder(const void* address) {
  HMODULE module = nullptr;
  // The first flag makes the call take the pointer as an address inside a module, not as a name;
  // the second takes no reference, so there is nothing to free.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const wchar_t*>(address), &module)) {
    return L"";
  }
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder = path;
  return Lower(folder.substr(0, folder.find_last_of(L'\\')));
}

TEST(SystemFunctions, EveryListedFunctionIsFoundInTheSystemFolder) {
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const SystemFunctions& functions = Functions();
// ASSERT_NE ends the test at the first null pointer, before ModuleFolder looks it up. A wrong
// folder fails only its own entry, and the rest are still checked.
#define PH_CHECK(dll, name, failure)                                              \
  ASSERT_NE(functions.name, nullptr) << #name;                                    \
  EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(functions.name)), Lower(system)) << #name;
  PH_SYSTEM_FUNCTIONS(PH_CHECK)
#undef PH_CHECK
}

TEST(SystemFunctions, WrappersCallTheRealFunctions) {
  const HINTERNET root = InternetOpenW(L"probe", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(InternetCloseHandle(root));

  wchar_t host[64] = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 64;
  ASSERT_TRUE(InternetCrackUrlW(L"https://localhost:8443/a.exe", 0, 0, &parts));
  EXPECT_STREQ(host, L"localhost");
  EXPECT_EQ(parts.nPort, 8443);
  EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);
}

}  // namespace
}  // namespace ph::sys
