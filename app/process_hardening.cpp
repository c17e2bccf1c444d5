/*
 * Sets two process-wide policies, so it must run before the loads they cover.
 */
#include "app/process_hardening.h"

#include <windows.h>

#include "common/system_functions.h"

namespace ph {

void HardenProcess() {
  HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
  sys::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace ph
