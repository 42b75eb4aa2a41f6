# The name → code point table of the Material icon font, generated from the stylesheet that Debian's
# fonts-material-design-icons-iconfont ships beside the font, so that code asks for an icon by its
# Material name. The table is sorted by name for a compile-time binary search (toolkit/widgets/icons.h).
set(_icons_scss "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss")
if(NOT EXISTS "${_icons_scss}")
  message(FATAL_ERROR "${_icons_scss} is missing: run scripts/setup")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_icons_scss}")

file(STRINGS "${_icons_scss}" _icon_lines REGEX "^[ \t]*\"[a-z0-9_]+\": [0-9a-f]+,?$")
set(_icon_entries)
foreach(line IN LISTS _icon_lines)
  string(REGEX REPLACE "^[ \t]*\"([a-z0-9_]+)\": ([0-9a-f]+),?$" "\\1=\\2" entry "${line}")
  list(APPEND _icon_entries "${entry}")
endforeach()
list(REMOVE_DUPLICATES _icon_entries)
# The stylesheet names one joke icon that the font itself has no glyph for.
list(REMOVE_ITEM _icon_entries "goat=ebff")
list(SORT _icon_entries COMPARE STRING)
list(LENGTH _icon_entries _icon_count)
if(_icon_count LESS 1000)
  message(FATAL_ERROR "Only ${_icon_count} icon names found in ${_icons_scss}")
endif()

set(_icon_body "")
foreach(entry IN LISTS _icon_entries)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 code)
  string(LENGTH "${code}" _code_length)
  if(_code_length GREATER 4)
    message(FATAL_ERROR "Icon ${name} lies outside the font's basic plane (${code})")
  endif()
  string(APPEND _icon_body "    {\"${name}\", 0x${code}},\n")
endforeach()

set(_icons_header "${CMAKE_BINARY_DIR}/generated/toolkit/material_icon_table.h")
set(_icons_text "#pragma once
// Generated from ${_icons_scss}; do not edit.
#include <string_view>

namespace toolkit::material_icons {

struct Entry {
    std::string_view name;
    char16_t codePoint;
};

inline constexpr int kCount = ${_icon_count};
// Sorted by name, byte by byte.
inline constexpr Entry kTable[kCount] = {
${_icon_body}};

} // namespace toolkit::material_icons
")
file(CONFIGURE OUTPUT "${_icons_header}" CONTENT "${_icons_text}" @ONLY)
