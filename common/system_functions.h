// Every function the program looks up at run time, listed once, each reached through the one
// wrapper generated for it below. Some are missing on older systems (GetDpiForMonitor before
// Windows 8.1, SetDefaultDllDirectories before Windows 8 without KB2533623); RtlGetVersion is
// declared for drivers only; WinINet, WinTrust and Crypt32 are not KnownDLLs, so a static import
// would let a DLL planted beside the elevated stub be loaded in their place; nor is oleacc, which
// the kit asks only when a screen reader reads a window.
// A missing function fails like the real one would: its failure value, ERROR_PROC_NOT_FOUND.
// Call the wrappers qualified (sys::Name): unqualified, argument-dependent lookup can pick the
// declared system function itself, which would be a static import.
#pragma once

#include <windows.h>
#include <oleacc.h>
#include <shellscalingapi.h>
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
  X(MappedSystemLibrary, L"ntdll.dll", RtlGetVersion, kStatusProcedureNotFound)                \
  X(LoadSystemLibrary, L"shcore.dll", GetDpiForMonitor, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)) \
  X(LoadSystemLibrary, L"wininet.dll", InternetOpenW, nullptr)                                 \
  X(LoadSystemLibrary, L"wininet.dll", InternetOpenUrlW, nullptr)                              \
  X(LoadSystemLibrary, L"wininet.dll", InternetReadFile, FALSE)                                \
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
  X(LoadSystemLibrary, L"crypt32.dll", CertVerifyTimeValidity, 1)                              \
  X(LoadSystemLibrary, L"crypt32.dll", CryptEncodeObjectEx, FALSE)                             \
  X(LoadSystemLibrary, L"crypt32.dll", CryptHashCertificate2, FALSE)                          \
  X(LoadSystemLibrary, L"crypt32.dll", CryptDecodeObjectEx, FALSE)                             \
  X(LoadSystemLibrary, L"crypt32.dll", CryptMsgOpenToDecode, nullptr)                          \
  X(LoadSystemLibrary, L"crypt32.dll", CryptMsgUpdate, FALSE)                                  \
  X(LoadSystemLibrary, L"crypt32.dll", CryptMsgGetParam, FALSE)                                \
  X(LoadSystemLibrary, L"crypt32.dll", CryptMsgControl, FALSE)                                 \
  X(LoadSystemLibrary, L"crypt32.dll", CryptMsgClose, FALSE)                                   \
  X(LoadSystemLibrary, L"crypt32.dll", CertOpenStore, nullptr)                                 \
  X(LoadSystemLibrary, L"crypt32.dll", CertCloseStore, FALSE)                                  \
  X(LoadSystemLibrary, L"crypt32.dll", CertGetSubjectCertificateFromStore, nullptr)            \
  X(LoadSystemLibrary, L"crypt32.dll", CertFreeCertificateContext, FALSE)                      \
  X(LoadSystemLibrary, L"crypt32.dll", CertFindExtension, nullptr)                             \
  X(LoadSystemLibrary, L"crypt32.dll", CertGetCertificateChain, FALSE)                         \
  X(LoadSystemLibrary, L"crypt32.dll", CertFreeCertificateChain, void())                       \
  X(LoadSystemLibrary, L"oleacc.dll", LresultFromObject, static_cast<LRESULT>(E_NOTIMPL))      \
  X(LoadSystemLibrary, L"oleacc.dll", CreateStdAccessibleObject, E_NOTIMPL)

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
