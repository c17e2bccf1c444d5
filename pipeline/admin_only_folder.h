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

}  // namespace ph
