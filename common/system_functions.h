// Every function the program looks up at run time, listed once, each reached through the one
// wrapper generated for it below. Some are missing on older systems (GetDpiForMonitor before
// Windows 8.1, SetDefaultDllDirectories before Windows 8 without KB2533623, the private
// namespaces before Vista and in Wine 8, which has only a CreateBoundaryDescriptorW that makes
// none); RtlGetVersion is declared for drivers only; WinINet, WinTrust and Crypt32 are not KnownDLLs, so a static import
// would let a DLL planted beside the elevated stub be loaded in their place; nor is oleacc, which
// the kit asks only when a screen reader reads a window. shell32 and shlwapi are loaded when a
// click (or the first prefill without an earlier folder) needs them, and oleaut32 when a screen
// reader or a link needs a string of its kind, not before the first paint.
// A missing function fails like the real one would: its failure value, ERROR_PROC_NOT_FOUND.
// Call the wrappers qualified (sys::Name): unqualified, argument-dependent lookup can pick the
// declared system function itself, which would be a static import.
#pragma once

#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wincrypt.h>
#include <wininet.h>
#include <wintrust.h>
#include <softpub.h>

#include "common/system_library.h"

extern "C" LONG WINAPI RtlGetVersion(RTL_OSVERSIONINFOW* versionInformation);

namespace ph::sys {

constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007AL);

// X(how the DLL is had, dll, function, value returned when the function is missing)
#define PH_SYSTEM_FUNCTIONS(X)                                                                 \
  X(MappedSystemLibrary, L"kernel32.dll", SetDefaultDllDirectories, FALSE)                     \
  X(MappedSystemLibrary, L"user32.dll", ChangeWindowMessageFilterEx, FALSE)                     \
  X(MappedSystemLibrary, L"ntdll.dll", RtlGetVersion, kStatusProcedureNotFound)                \
  X(MappedSystemLibrary, L"kernel32.dll", CreateBoundaryDescriptorW, nullptr)                  \
  X(MappedSystemLibrary, L"kernel32.dll", AddSIDToBoundaryDescriptor, FALSE)                   \
  X(MappedSystemLibrary, L"kernel32.dll", DeleteBoundaryDescriptor, void())                    \
  X(MappedSystemLibrary, L"kernel32.dll", CreatePrivateNamespaceW, nullptr)                    \
  X(MappedSystemLibrary, L"kernel32.dll", OpenPrivateNamespaceW, nullptr)                      \
  X(MappedSystemLibrary, L"kernel32.dll", ClosePrivateNamespace, FALSE)                        \
  X(LoadSystemLibrary, L"shcore.dll", GetDpiForMonitor, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)) \
  X(LoadSystemLibrary, L"wininet.dll", InternetOpenW, nullptr)                                 \
  X(LoadSystemLibrary, L"wininet.dll", InternetReadFile, FALSE)                                \
  X(LoadSystemLibrary, L"wininet.dll", InternetQueryDataAvailable, FALSE)                      \
  X(LoadSystemLibrary, L"wininet.dll", InternetCloseHandle, FALSE)                             \
  X(LoadSystemLibrary, L"wininet.dll", InternetCrackUrlW, FALSE)                               \
  X(LoadSystemLibrary, L"wininet.dll", InternetSetOptionW, FALSE)                              \
  X(LoadSystemLibrary, L"wininet.dll", InternetConnectW, nullptr)                              \
  X(LoadSystemLibrary, L"wininet.dll", HttpOpenRequestW, nullptr)                              \
  X(LoadSystemLibrary, L"wininet.dll", HttpSendRequestW, FALSE)                                \
  X(LoadSystemLibrary, L"wininet.dll", HttpQueryInfoW, FALSE)                                  \
  X(LoadSystemLibrary, L"wintrust.dll", WinVerifyTrust, TRUST_E_PROVIDER_UNKNOWN)              \
  X(LoadSystemLibrary, L"wintrust.dll", WTHelperProvDataFromStateData, nullptr)                \
  X(LoadSystemLibrary, L"wintrust.dll", WTHelperGetProvSignerFromChain, nullptr)               \
  X(LoadSystemLibrary, L"crypt32.dll", CertGetNameStringW, 0)                                  \
  X(LoadSystemLibrary, L"crypt32.dll", CryptEncodeObjectEx, FALSE)                             \
  X(LoadSystemLibrary, L"crypt32.dll", CryptHashCertificate2, FALSE)                          \
  X(LoadSystemLibrary, L"crypt32.dll", CertGetCertificateChain, FALSE)                         \
  X(LoadSystemLibrary, L"crypt32.dll", CertFreeCertificateChain, void())                       \
  X(LoadSystemLibrary, L"shell32.dll", ShellExecuteW, reinterpret_cast<HINSTANCE>(SE_ERR_DLLNOTFOUND)) \
  X(LoadSystemLibrary, L"shell32.dll", ShellExecuteExW, FALSE)                                 \
  X(LoadSystemLibrary, L"shell32.dll", SHGetFolderPathW, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)) \
  X(LoadSystemLibrary, L"shell32.dll", SHGetSpecialFolderPathW, FALSE)                         \
  X(LoadSystemLibrary, L"shell32.dll", SHCreateItemFromParsingName,                            \
    HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))                                                  \
  /* Without shlwapi a path counts as relative: it is then not taken. */                      \
  X(LoadSystemLibrary, L"shlwapi.dll", PathIsRelativeW, TRUE)                                  \
  X(LoadSystemLibrary, L"oleacc.dll", LresultFromObject, static_cast<LRESULT>(E_NOTIMPL))      \
  X(LoadSystemLibrary, L"oleacc.dll", CreateStdAccessibleObject, E_NOTIMPL)                \
  X(LoadSystemLibrary, L"oleaut32.dll", SysAllocString, nullptr)                               \
  X(LoadSystemLibrary, L"oleaut32.dll", SysAllocStringLen, nullptr)                            \
  X(LoadSystemLibrary, L"oleaut32.dll", SysFreeString, void())                                 \
  X(LoadSystemLibrary, L"oleaut32.dll", VariantInit, void())

// The function's address, looked up on first use (from any thread) and kept; nullptr when its
// DLL or the function itself is missing. Each DLL is loaded only when one of its functions is
// first asked for.
namespace address {
#define PH_FUNCTION_ADDRESS(from, dll, name, failure) decltype(&::name) name();
PH_SYSTEM_FUNCTIONS(PH_FUNCTION_ADDRESS)
#undef PH_FUNCTION_ADDRESS
}  // namespace address

#define PH_FUNCTION_WRAPPER(from, dll, name, failure)                   \
  template <typename... Args>                                           \
  auto name(Args... args) -> decltype((*address::name())(args...)) {    \
    const auto function = address::name();                              \
    if (!function) {                                                    \
      ::SetLastError(ERROR_PROC_NOT_FOUND);                             \
      return failure;                                                   \
    }                                                                   \
    return function(args...);                                           \
  }
PH_SYSTEM_FUNCTIONS(PH_FUNCTION_WRAPPER)
#undef PH_FUNCTION_WRAPPER

}  // namespace ph::sys
