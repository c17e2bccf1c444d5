# Cross-compiles the 32-bit Windows program with Debian's mingw-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
# Checked here, before CMake tries them, so that a missing one names its package.
include(${CMAKE_CURRENT_LIST_DIR}/dependencies.cmake)
ph_require_program(PH_MINGW_GCC i686-w64-mingw32-gcc-posix g++-mingw-w64-i686-posix)
ph_require_program(PH_MINGW_GXX i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix)
ph_require_program(PH_MINGW_WINDRES i686-w64-mingw32-windres binutils-mingw-w64-i686)
set(CMAKE_C_COMPILER ${PH_MINGW_GCC})
set(CMAKE_CXX_COMPILER ${PH_MINGW_GXX})
set(CMAKE_RC_COMPILER ${PH_MINGW_WINDRES})
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe: no libstdc++, libgcc or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
add_compile_definitions(UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
