# Checks that the built program is no larger than its limit: it is downloaded before anything
# else, so every kilobyte is waited for.
#   cmake -DEXE=<built exe> -DLIMIT=<bytes> -P program_size.cmake
file(SIZE "${EXE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${EXE} has ${size} bytes, more than ${LIMIT}")
endif()
message(STATUS "${EXE}: ${size} bytes (limit ${LIMIT})")
