# One precompiled header for every target. Every target links wiramani_common, so all of them
# are compiled with the same Qt definitions and can reuse the one header. It holds only the headers
# that most files include (strings, containers, JSON, QObject, QCoro tasks): a header of whole Qt
# modules is several times larger, and loading it into every compiler costs more than it saves.
add_library(wiramani_common INTERFACE)
target_link_libraries(wiramani_common INTERFACE
  wiramani_warnings Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)

add_library(wiramani_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(wiramani_pch PUBLIC wiramani_common)
target_precompile_headers(wiramani_pch PRIVATE
  <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QObject>
  <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QCoroTask>)

# wiramani_use_pch(target): compiles target with the shared precompiled header.
function(wiramani_use_pch target)
  target_link_libraries(${target} PRIVATE wiramani_common)
  target_precompile_headers(${target} REUSE_FROM wiramani_pch)
endfunction()
