include_guard(GLOBAL)
# The Windows program carries exception tables only where it throws or catches. mingw's link
# keeps the unwind data of every function it keeps, and most of the program never unwinds: a
# throw that nothing catches ends the process, and the standard library's own failures abort
# (app/runtime_failures.cpp). An exception that reaches a frame without tables ends the process
# too, which is what it would do anyway.
#   ph_unwind_tables_only_where_needed(FOLDERS <product folders> THROWING <files that throw or catch>)
function(ph_unwind_tables_only_where_needed)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(U "" "" "FOLDERS;THROWING" ${ARGN})
  set(folders)
  foreach(folder IN LISTS U_FOLDERS)
    list(APPEND folders ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE")
        target_compile_options(${target} PRIVATE
          $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> -fno-asynchronous-unwind-tables)
      endif()
    endforeach()
  endwhile()
  # Source options come after the target's on the command line, so these win.
  foreach(file IN LISTS U_THROWING)
    get_filename_component(folder ${CMAKE_SOURCE_DIR}/${file} DIRECTORY)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${folder} PROPERTIES
      COMPILE_OPTIONS "-fexceptions;-fasynchronous-unwind-tables")
  endforeach()
endfunction()
