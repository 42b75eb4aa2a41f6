# The document and interface fonts, copied from the system's font packages (and the Nunito files that
# scripts/setup fetches) into the executable's resources under ":/fonts/". No font file is committed.
set(_font_cache "${CMAKE_SOURCE_DIR}/.cache/fonts")
set(_fonts
  "Roboto-Regular.ttf|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"
  "Roboto-Bold.ttf|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"
  "Roboto-Italic.ttf|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf"
  "Roboto-Medium.ttf|/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf"
  "Amiri-Regular.ttf|/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"
  "Amiri-Bold.ttf|/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Bold.ttf"
  "LiberationSans-Regular.ttf|/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
  "LiberationSans-Bold.ttf|/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
  "LiberationSans-Italic.ttf|/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"
  "LiberationSans-BoldItalic.ttf|/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"
  "LiberationMono-Regular.ttf|/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"
  "LiberationSerif-Regular.ttf|/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"
  "LiberationSerif-Bold.ttf|/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"
  "LiberationSerif-Italic.ttf|/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"
  "LiberationSerif-BoldItalic.ttf|/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"
  "TeXGyreBonum-Regular.otf|/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-regular.otf"
  "TeXGyreBonum-Bold.otf|/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-bold.otf"
  "TeXGyreBonum-Italic.otf|/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrebonum-italic.otf"
  "Nunito-Regular.ttf|${_font_cache}/Nunito_400Regular.ttf"
  "Nunito-Bold.ttf|${_font_cache}/Nunito_700Bold.ttf"
  "NunitoSans-Regular.ttf|${_font_cache}/NunitoSans_400Regular.ttf"
  "NunitoSans-Bold.ttf|${_font_cache}/NunitoSans_700Bold.ttf"
  "Symbola.ttf|/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"
  "MaterialIcons-Regular.ttf|/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")

set(_font_dir "${CMAKE_BINARY_DIR}/fonts")
set(_font_files)
foreach(entry IN LISTS _fonts)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "Font ${source} is missing: run scripts/setup")
  endif()
  configure_file("${source}" "${_font_dir}/${name}" COPYONLY)
  list(APPEND _font_files "${_font_dir}/${name}")
endforeach()

# rcc writes the ten megabytes of font data straight into an object file (generated as C++ source,
# they would take the compiler about a minute). The archive is linked whole into every program
# that uses the fonts, so that the object's initializer, which registers the resources, is kept.
set(_fonts_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/fonts\">\n")
foreach(file IN LISTS _font_files)
  get_filename_component(name "${file}" NAME)
  string(APPEND _fonts_qrc "  <file alias=\"${name}\">${file}</file>\n")
endforeach()
string(APPEND _fonts_qrc "</qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/fonts.qrc" CONTENT "${_fonts_qrc}")
qt_add_big_resources(_font_objects "${CMAKE_BINARY_DIR}/fonts.qrc" OPTIONS --no-compress)
add_library(wiramani_fonts_data STATIC ${_font_objects})
set_target_properties(wiramani_fonts_data PROPERTIES LINKER_LANGUAGE CXX)
add_library(wiramani_fonts INTERFACE)
target_link_libraries(wiramani_fonts INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,wiramani_fonts_data>")
