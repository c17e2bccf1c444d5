#pragma once

namespace ph {

// True when the system's major version is 10 or more (Windows 10 and 11); false otherwise and
// whenever the version cannot be read.
bool IsWindows10OrLater();

// True when the system folder holds a d3d9.dll that maps as a DLL image. The file is mapped,
// not run: loading it would start Direct3D (on Wine also wined3d and OpenGL) only to answer
// this. The mapping stays for the life of the process.
bool IsDirect3D9Present();

}  // namespace ph
