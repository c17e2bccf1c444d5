// Owners for the pipeline's Windows handles: each closes its handle exactly once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "common/unique_handle.h"
#include "pipeline/system_functions.h"

namespace ph {

// CreateFileW's handles: INVALID_HANDLE_VALUE on failure.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

struct InternetHandleTraits : NullIsInvalid<HINTERNET> {
  static void Close(Handle h) { sys::InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
  static void Close(Handle h) { ::LocalFree(h); }
};
using LocalMemory = UniqueHandle<LocalMemoryTraits>;

}  // namespace ph
