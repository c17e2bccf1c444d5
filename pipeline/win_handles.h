// Owners for the pipeline's Windows handles: each closes its handle exactly once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "common/system_functions.h"
#include "common/system_handles.h"

namespace ph {

struct InternetHandleTraits : NullIsInvalid<HINTERNET> {
  static void Close(Handle h) { sys::InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

}  // namespace ph
