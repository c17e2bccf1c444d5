include_guard(GLOBAL)
# Warnings for our own targets; third-party code (googletest) is not built with them.
function(ph_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
