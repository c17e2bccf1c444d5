// WinINet, WinTrust and Crypt32 are not KnownDLLs: a static import would let a DLL planted beside
// the elevated stub be loaded in their place. They are loaded from the system folder only, on
// first use, and every function is reached through the one wrapper generated for it below.
// A missing function fails like the real one would (its failure value, ERROR_PROC_NOT_FOUND).
#pragma once

#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>
#include <wintrust.h>
#include <softpub.h>

namespace ph::sys {

// X(dll, function, value returned when it cannot be loaded)
#define PH_SYSTEM_FUNCTIONS(X)                                          \
  X(L"wininet.dll", InternetOpenW, nullptr)                             \
  X(L"wininet.dll", InternetOpenUrlW, nullptr)                          \
  X(L"wininet.dll", InternetReadFile, FALSE)                            \
  X(L"wininet.dll", InternetCloseHandle, FALSE)                         \
  X(L"wininet.dll", InternetCrackUrlW, FALSE)                           \
  X(L"wininet.dll", InternetConnectW, nullptr)                          \
  X(L"wininet.dll", HttpOpenRequestW, nullptr)                          \
  X(L"wininet.dll", HttpSendRequestW, FALSE)                            \
  X(L"wininet.dll", HttpQueryInfoW, FALSE)                              \
  X(L"wintrust.dll", WinVerifyTrust, TRUST_E_PROVIDER_UNKNOWN)          \
  X(L"wintrust.dll", WTHelperProvDataFromStateData, nullptr)            \
  X(L"wintrust.dll", WTHelperGetProvSignerFromChain, nullptr)           \
  X(L"crypt32.dll", CertGetNameStringW, 0)

struct SystemFunctions {
#define PH_FUNCTION_POINTER(dll, name, failure) decltype(&::name) name = nullptr;
  PH_SYSTEM_FUNCTIONS(PH_FUNCTION_POINTER)
#undef PH_FUNCTION_POINTER
};

// Loaded once, on first use, from any thread.
const SystemFunctions& Functions();

#define PH_FUNCTION_WRAPPER(dll, name, failure)                          \
  template <typename... Args>                                            \
  auto name(Args... args) -> decltype((*Functions().name)(args...)) {    \
    const auto function = Functions().name;                              \
    if (!function) {                                                     \
      ::SetLastError(ERROR_PROC_NOT_FOUND);                              \
      return failure;                                                    \
    }                                                                    \
    return function(args...);                                            \
  }
PH_SYSTEM_FUNCTIONS(PH_FUNCTION_WRAPPER)
#undef PH_FUNCTION_WRAPPER

}  // namespace ph::sys
