#include "pipeline/system_functions.h"

namespace ph::sys {

namespace {

FARPROC Find(const wchar_t* dll, const char* name) {
  // Never searched for beside the program or in the current folder. The modules stay loaded
  // for the life of the process, as statically imported ones would.
  const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? GetProcAddress(module, name) : nullptr;
}

SystemFunctions Load() {
  SystemFunctions functions;
#define PH_RESOLVE(dll, name, failure) \
  functions.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(Find(dll, #name)));
  PH_SYSTEM_FUNCTIONS(PH_RESOLVE)
#undef PH_RESOLVE
  return functions;
}

}  // namespace

const SystemFunctions& Functions() {
  static const SystemFunctions functions = Load();
  return functions;
}

}  // namespace ph::sys
