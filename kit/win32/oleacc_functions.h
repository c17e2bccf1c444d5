// oleacc.dll is no KnownDLL: a static import would let a copy planted beside the elevated
// program be loaded. It is loaded from the system folder only, on first use, and each function
// is reached through its wrapper below; a missing one fails as the real one would.
#pragma once

#include <windows.h>
#include <oleacc.h>

namespace kit::oleacc {

// X(function, value returned when it cannot be loaded)
#define KIT_OLEACC_FUNCTIONS(X)               \
  X(LresultFromObject, static_cast<LRESULT>(E_NOTIMPL)) \
  X(CreateStdAccessibleObject, E_NOTIMPL)

struct Functions {
#define KIT_FUNCTION_POINTER(name, failure) decltype(&::name) name = nullptr;
  KIT_OLEACC_FUNCTIONS(KIT_FUNCTION_POINTER)
#undef KIT_FUNCTION_POINTER
};

// Loaded once, on first use.
const Functions& Loaded();
// Whether oleacc.dll could be loaded with all its functions.
bool Available();

#define KIT_FUNCTION_WRAPPER(name, failure)                            \
  template <typename... Args>                                          \
  auto name(Args... args) -> decltype((*Loaded().name)(args...)) {     \
    const auto function = Loaded().name;                               \
    if (!function) return failure;                                     \
    return function(args...);                                          \
  }
KIT_OLEACC_FUNCTIONS(KIT_FUNCTION_WRAPPER)
#undef KIT_FUNCTION_WRAPPER

}  // namespace kit::oleacc
