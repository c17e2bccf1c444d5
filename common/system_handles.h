// Owners for the system's handles (the kernel's, the registry's, the shell's, WinINet's,
// Crypt32's): each closes its handle exactly once. The UI kit keeps the owners of its GDI and
// window handles in kit/win32/handles.h, so that it stands alone.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <wincrypt.h>
#include <wininet.h>

#include "common/system_functions.h"
#include "common/unique_handle.h"

namespace ph {

// Threads, processes, events: null on failure.
struct KernelHandleTraits : NullIsInvalid<HANDLE> {
  static void Close(Handle h) { ::CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// CreateFileW's handles: INVALID_HANDLE_VALUE on failure.
struct FileHandleTraits : KernelHandleTraits {
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
};
using FileHandle = UniqueHandle<FileHandleTraits>;

struct RegistryKeyTraits : NullIsInvalid<HKEY> {
  static void Close(Handle h) { ::RegCloseKey(h); }
};
using RegistryKeyHandle = UniqueHandle<RegistryKeyTraits>;

// Strings the shell and COM hand out from the task allocator.
struct CoTaskMemStringTraits : NullIsInvalid<PWSTR> {
  static void Close(Handle h) { ::CoTaskMemFree(h); }
};
using CoTaskMemString = UniqueHandle<CoTaskMemStringTraits>;

struct LocalMemoryTraits : NullIsInvalid<HLOCAL> {
  static void Close(Handle h) { ::LocalFree(h); }
};
using LocalMemory = UniqueHandle<LocalMemoryTraits>;

// WinINet's handles; closing one closes the handles opened under it too.
struct InternetHandleTraits : NullIsInvalid<HINTERNET> {
  static void Close(Handle h) { sys::InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

// Crypt32's messages, certificate stores, certificates and chains.
struct CryptMessageTraits : NullIsInvalid<HCRYPTMSG> {
  static void Close(Handle h) { sys::CryptMsgClose(h); }
};
using CryptMessage = UniqueHandle<CryptMessageTraits>;

struct CertificateStoreTraits : NullIsInvalid<HCERTSTORE> {
  static void Close(Handle h) { sys::CertCloseStore(h, 0); }
};
using CertificateStore = UniqueHandle<CertificateStoreTraits>;

struct CertificateTraits : NullIsInvalid<PCCERT_CONTEXT> {
  static void Close(Handle h) { sys::CertFreeCertificateContext(h); }
};
using Certificate = UniqueHandle<CertificateTraits>;

struct CertificateChainTraits : NullIsInvalid<PCCERT_CHAIN_CONTEXT> {
  static void Close(Handle h) { sys::CertFreeCertificateChain(h); }
};
using CertificateChain = UniqueHandle<CertificateChainTraits>;

}  // namespace ph
