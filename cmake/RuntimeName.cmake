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
