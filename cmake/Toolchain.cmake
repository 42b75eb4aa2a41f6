# Compiler settings shared by every target: warnings, ccache, and the Qt definitions that keep
# the precompiled header valid for all targets.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # ccache needs these to reuse objects built against a precompiled header.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CCACHE_PROGRAM})
endif()

# Our own code builds without warnings; system headers are included as such.
add_library(wiramani_warnings INTERFACE)
target_compile_options(wiramani_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# The debug preset turns warnings into errors, so none can land unseen.
option(WIRAMANI_WERROR "Treat warnings in our code as errors" OFF)
if(WIRAMANI_WERROR)
  target_compile_options(wiramani_warnings INTERFACE -Werror)
endif()
if(CCACHE_PROGRAM)
  target_compile_options(wiramani_warnings INTERFACE -fpch-preprocess)
endif()
target_compile_definitions(wiramani_warnings INTERFACE
  QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
