// What the program does before anything else, because it runs elevated from a download folder
// that anyone may have dropped DLLs into.
#pragma once

namespace ph {

// Restricts the DLL search of every later load to the system folder (where the system offers
// SetDefaultDllDirectories) and makes the process end on heap corruption.
void HardenProcess();

}  // namespace ph
