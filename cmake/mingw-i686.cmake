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

# A download stub is small: optimised for size, every function and datum in its own section so
# that the linker drops what nothing uses.
get_filename_component(PH_TOOLCHAIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(ph_sections "-ffunction-sections -fdata-sections")
# The same source gives the same bytes from any folder: no source or build path in the code
# (the build folder, inside or outside the source, is named last so that it wins).
set(ph_prefix_maps "-ffile-prefix-map=${PH_TOOLCHAIN_SOURCE_DIR}/=")
if(CMAKE_BINARY_DIR)
  string(APPEND ph_prefix_maps " -ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
endif()
set(CMAKE_C_FLAGS_INIT "${ph_sections} ${ph_prefix_maps}")
set(CMAKE_CXX_FLAGS_INIT "${ph_sections} ${ph_prefix_maps}")
# CMake would add -O3 after an _INIT value: the cache entries are set first instead.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of a release build")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of a release build")
# One self-contained .exe: no libstdc++, libgcc or winpthread DLL beside it. No time stamp in
# the PE header, and unreferenced sections are dropped.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp -Wl,--gc-sections")
add_compile_definitions(UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
