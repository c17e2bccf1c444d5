/*
 * Expands the header's list into one lookup per function; the result, even a null one, is kept in
 * a local static that is initialised once across threads.
 */
#include "common/system_functions.h"

namespace ph::sys::address {

#define PH_FUNCTION_ADDRESS(from, dll, name, failure)                                   \
  decltype(&::name) name() {                                                            \
    static const auto function = LookUpFunction<decltype(&::name)>(from(dll), #name);   \
    return function;                                                                    \
  }
PH_SYSTEM_FUNCTIONS(PH_FUNCTION_ADDRESS)
#undef PH_FUNCTION_ADDRESS

}  // namespace ph::sys::address
