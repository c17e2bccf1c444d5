// What the program does before anything else, because it runs elevated from a download folder
// that anyone may have dropped DLLs into.
#pragma once

#include <windows.h>

namespace ph {

// Restricts the DLL search of every later load to the system folder (where the system offers
// SetDefaultDllDirectories) and makes the process end on heap corruption.
void HardenProcess();

// Loads a DLL of the Windows system folder by its full path: never a copy beside the program or
// in the current folder. nullptr when the folder cannot be had or the load fails.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

}  // namespace ph
