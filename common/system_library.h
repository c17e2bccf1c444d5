// System DLLs and what the program asks of them at run time. The stub runs elevated from a
// download folder that anyone may have dropped DLLs into, so a DLL is only ever taken from the
// Windows system folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ph {

// Loads a DLL of the Windows system folder, never a copy beside the program or in the current
// folder; nullptr when the system folder has none. The module stays loaded for the life of the
// process, as a statically imported one would.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// The file's full path in the Windows system folder; empty when the folder cannot be had.
std::wstring SystemFolderFile(const wchar_t* fileName);

// Loads, from the system folder, the DLLs that WinINet's TLS and the signature check load by
// themselves on first use (crypt32, wintrust, cryptnet, the TLS and crypto providers...), so
// that none of them is ever looked for beside the program: once a DLL is loaded, a later load
// by name takes the loaded one. Called by the pipeline's worker before its first connection
// (start-up does not wait for them); later calls do nothing.
void LoadNetworkLibraries();

// A system DLL that Windows maps into every process before its first instruction (ntdll.dll,
// kernel32.dll): it is taken as mapped, not loaded again.
HMODULE MappedSystemLibrary(const wchar_t* fileName);

// The exported function, typed; nullptr when the module or the function is missing.
template <typename Function>
Function LookUpFunction(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

struct WindowsVersion {
  DWORD major;
  DWORD minor;
};

// The version the system really runs (ntdll's RtlGetVersion). GetVersionExW reports 6.2 on
// Windows 8.1, 10 and 11 alike to a program whose manifest names no supported systems. Nothing
// when the version cannot be had.
std::optional<WindowsVersion> RealWindowsVersion();

}  // namespace ph
