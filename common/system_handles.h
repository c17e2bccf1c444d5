// Owners for the system's handles (the kernel's, the registry's, the shell's, WinINet's,
// CryptoAPI's and Crypt32's): each closes its handle exactly once. The UI kit keeps the owners
// of its GDI and window handles in kit/win32/handles.h, so that it stands alone.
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

// CryptoAPI's (advapi32) providers and hashes are plain numbers, 0 on failure. A hash is
// destroyed before the provider it was made with.
struct CryptProviderTraits {
  using Handle = HCRYPTPROV;
  static Handle Invalid() { return 0; }
  static void Close(Handle h) { ::CryptReleaseContext(h, 0); }
};
using CryptProvider = UniqueHandle<CryptProviderTraits>;

struct CryptHashTraits {
  using Handle = HCRYPTHASH;
  static Handle Invalid() { return 0; }
  static void Close(Handle h) { ::CryptDestroyHash(h); }
};
using CryptHash = UniqueHandle<CryptHashTraits>;

// Boundary descriptors and private namespaces, whose functions are looked up at run time. A
// namespace is closed without destroying it: other copies of the boundary may still use it.
struct BoundaryDescriptorTraits : NullIsInvalid<HANDLE> {
  static void Close(Handle h) { sys::DeleteBoundaryDescriptor(h); }
};
using BoundaryDescriptor = UniqueHandle<BoundaryDescriptorTraits>;

struct PrivateNamespaceTraits : NullIsInvalid<HANDLE> {
  static void Close(Handle h) { sys::ClosePrivateNamespace(h, 0); }
};
using PrivateNamespace = UniqueHandle<PrivateNamespaceTraits>;

// Crypt32's certificate chains.
struct CertificateChainTraits : NullIsInvalid<PCCERT_CHAIN_CONTEXT> {
  static void Close(Handle h) { sys::CertFreeCertificateChain(h); }
};
using CertificateChain = UniqueHandle<CertificateChainTraits>;

}  // namespace ph
