# The file name by which the system's loader finds a library the build links with, for loading it
# at run time: an ELF library's SONAME (libzip.so.4), or the DLL that a Windows import library
# names (libzip.dll.a or zip.lib → libzip.dll, zip.dll), read from the import library itself so that
# MinGW's and MSVC's forms both serve. Empty when `library` is neither.
function(wiramani_runtime_name library out)
  set(name "")
  if(CMAKE_OBJDUMP AND NOT library MATCHES "\\.(dll\\.a|lib|dll)$")
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${library}" OUTPUT_VARIABLE headers ERROR_QUIET)
    if(headers MATCHES "SONAME +([^ \n]+)")
      set(name "${CMAKE_MATCH_1}")
    endif()
  endif()
  if(NOT name AND library MATCHES "\\.dll$")
    get_filename_component(name "${library}" NAME)
  elseif(NOT name AND library MATCHES "\\.(dll\\.a|lib)$" AND EXISTS "${library}")
    # Every member of an import library holds the DLL's name as a string of its own.
    file(STRINGS "${library}" dlls REGEX "^[^ /\\\\:*?\"<>|]+\\.[dD][lL][lL]$" LIMIT_COUNT 1)
    if(dlls)
      list(GET dlls 0 name)
    endif()
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# The run-time name (as above) of the first of `libraries` whose file name matches `pattern`, for
# a package found with pkg-config; a configure error names `package` when there is none.
function(wiramani_runtime_file package libraries pattern out)
  set(file "")
  foreach(library ${libraries})
    if(NOT file AND library MATCHES "${pattern}")
      wiramani_runtime_name("${library}" file)
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "no shared library to load at run time for ${package} (${libraries})")
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()
