// A new folder that only administrators and SYSTEM can write: the elevated stub starts the full
// setup from there, because the per-user cache can be written by any unelevated program of the
// user, which could swap the file between its check and its start.
#pragma once

#include <string>

#include "pipeline/win_handles.h"

namespace ph {

// Full control for SYSTEM and administrators, read and execute for users, inherited by the
// files inside; nothing inherited from the parent (the temporary folder lets users create).
inline constexpr wchar_t kAdminOnlyFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// kAdminOnlyFolderSddl as a self-relative security descriptor (LocalAlloc'd); empty on failure.
LocalMemory AdminOnlyFolderDescriptor();

// Creates a folder with a random name under the system's temporary folder
// (<Windows>\Temp, else the process's temporary folder) with that security descriptor. A name
// that already exists is never reused. The folder's path with a trailing "\", or empty.
std::wstring CreateAdminOnlyFolder();

// Removes the folders that earlier runs made and nothing uses any more (their full setup has
// ended). The temporary folder lets users create entries, so only plain files directly inside
// a folder of our name form are deleted, each through its own checked handle; a folder whose
// program still runs, or that holds anything else, stays for a later run.
void RemoveUnusedAdminOnlyFolders();

// Removes one such folder now if it can, and has the system remove it at the next restart
// otherwise (its program may still be running then).
void RemoveAdminOnlyFolder(const std::wstring& folder);

// Asks the system to remove the file and then its folder at the next restart: the full setup
// runs from there, so neither can go while it runs.
void RemoveAdminOnlyFolderAtRestart(const std::wstring& folder, const std::wstring& file);

}  // namespace ph
