#include "kit/win32/oleacc_functions.h"

namespace kit::oleacc {
namespace {

Functions Load() {
  Functions functions;
  // Stays loaded for the life of the process, as a static import would.
  const HMODULE module = ::LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return functions;
#define KIT_RESOLVE(name, failure) \
  functions.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(::GetProcAddress(module, #name)));
  KIT_OLEACC_FUNCTIONS(KIT_RESOLVE)
#undef KIT_RESOLVE
  return functions;
}

}  // namespace

const Functions& Loaded() {
  static const Functions functions = Load();
  return functions;
}

bool Available() {
  const Functions& f = Loaded();
  return f.LresultFromObject != nullptr && f.CreateStdAccessibleObject != nullptr;
}

}  // namespace kit::oleacc
