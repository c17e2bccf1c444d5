#include "common/system_functions.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace ph::sys {
namespace {

// Folder names are compared in lower case, since Windows paths may differ in case only.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring ModuleFolder(const void* address) {
  HMODULE module = nullptr;
  // Finds the module that contains the address. The reference count is left alone, so no
  // FreeLibrary is due.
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

// Wine 8's kernel32 has none of the private namespace functions but CreateBoundaryDescriptorW
// (which returns no descriptor); the program does without them.
bool MayBeMissing(const std::string& name) {
  return name == "AddSIDToBoundaryDescriptor" || name == "DeleteBoundaryDescriptor" ||
         name == "CreatePrivateNamespaceW" || name == "OpenPrivateNamespaceW" ||
         name == "ClosePrivateNamespace";
}

TEST(SystemFunctions, EveryListedFunctionIsFoundInTheSystemFolder) {
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
#define PH_CHECK(from, dll, name, failure)                                                  \
  if (address::name() || !MayBeMissing(#name)) {                                            \
    ASSERT_NE(address::name(), nullptr) << #name;                                           \
    EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(address::name())), Lower(system))  \
        << #name;                                                                           \
  }
  PH_SYSTEM_FUNCTIONS(PH_CHECK)
#undef PH_CHECK
}

// A missing function fails as the real one would, and says why.
TEST(SystemFunctions, AMissingFunctionFailsWithProcNotFound) {
  if (address::AddSIDToBoundaryDescriptor()) GTEST_SKIP() << "the system has it";
  HANDLE boundary = nullptr;
  SetLastError(0);
  EXPECT_FALSE(sys::AddSIDToBoundaryDescriptor(&boundary, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(sys::OpenPrivateNamespaceW(nullptr, L"Pixelharbour"), nullptr);
}

// Called qualified, as the program does: unqualified, argument-dependent lookup would prefer the
// declared system function itself, a static import.
TEST(SystemFunctions, WrappersCallTheRealFunctions) {
  const HINTERNET root =
      sys::InternetOpenW(L"probe", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(sys::InternetCloseHandle(root));

  wchar_t host[64] = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  // The capacity of host in characters; a non-zero length with a buffer asks for the host name to
  // be copied there.
  parts.dwHostNameLength = 64;
  ASSERT_TRUE(sys::InternetCrackUrlW(L"https://localhost:8443/a.exe", 0, 0, &parts));
  EXPECT_STREQ(host, L"localhost");
  EXPECT_EQ(parts.nPort, 8443);
  EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);

  // The prefix is set to 96 DPI.
  UINT dpiX = 0, dpiY = 0;
  const HMONITOR monitor = MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONEAREST);
  ASSERT_EQ(sys::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY), S_OK);
  EXPECT_EQ(dpiX, 96u);
}

}  // namespace
}  // namespace ph::sys
