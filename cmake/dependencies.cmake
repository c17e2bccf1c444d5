include_guard(GLOBAL)
# Every dependency is a Debian package that scripts/install-deps installs. A missing one stops
# the configure and names its package: a tree that quietly leaves a part out looks complete.

function(ph_missing_dependency what package)
  string(JOIN "" more ${ARGN})
  message(FATAL_ERROR
    "${what} not found. Install the Debian package ${package}; scripts/install-deps installs "
    "everything the build and the tests need.${more}")
endfunction()

# Finds a program into the cache variable `var`, or stops the configure; further arguments are
# added to the message.
function(ph_require_program var name package)
  find_program(${var} NAMES ${name})
  if(NOT ${var})
    ph_missing_dependency("The program ${name}" ${package} ${ARGN})
  endif()
endfunction()
