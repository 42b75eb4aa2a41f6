# One precompiled header for every target. Every target links wiramani_common, so all of them
# are compiled with the same Qt definitions and can reuse the one header. It holds only the headers
# that most files include (strings, containers, JSON, QObject, QCoro tasks): a header of whole Qt
# modules is several times larger, and loading it into every compiler costs more than it saves.
add_library(wiramani_common INTERFACE)
target_link_libraries(wiramani_common INTERFACE
  wiramani_warnings Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)

add_library(wiramani_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(wiramani_pch PUBLIC wiramani_common)
set(WIRAMANI_PCH_HEADERS
  <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QObject>
  <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QCoroTask>)
target_precompile_headers(wiramani_pch PRIVATE ${WIRAMANI_PCH_HEADERS})

# wiramani_use_pch(target): compiles target with the shared precompiled header.
function(wiramani_use_pch target)
  target_link_libraries(${target} PRIVATE wiramani_common)
  target_precompile_headers(${target} REUSE_FROM wiramani_pch)
endfunction()

# wiramani_use_test_pch(target): the test programs' header, which adds the three that nearly every
# test file includes and that cost it most to parse: GoogleTest, QTest and QWidget (about two of
# the four seconds a screen test spent reading headers). Made on first use, with the libraries
# that test_support gives every test program (keep the two lists alike).
function(wiramani_use_test_pch target)
  if(NOT TARGET wiramani_test_pch)
    add_library(wiramani_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    set_target_properties(wiramani_test_pch PROPERTIES AUTOMOC OFF)
    # QtTest's include folders and its module define, but not its per-folder test-case paths, which
    # differ between the programs and would make the header unusable for all but one folder.
    target_link_libraries(wiramani_test_pch PUBLIC wiramani_common GTest::gtest PkgConfig::LIBPQ)
    target_include_directories(wiramani_test_pch SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(wiramani_test_pch PRIVATE QT_TESTLIB_LIB)
    target_precompile_headers(wiramani_test_pch PRIVATE ${WIRAMANI_PCH_HEADERS} <gtest/gtest.h> <QTest> <QWidget>)
  endif()
  target_link_libraries(${target} PRIVATE wiramani_common)
  target_precompile_headers(${target} REUSE_FROM wiramani_test_pch)
endfunction()
