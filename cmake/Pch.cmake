# One precompiled header for every target. Every target links wiramani_common, so all of them
# are compiled with the same Qt definitions and can reuse the one header.
add_library(wiramani_common INTERFACE)
target_link_libraries(wiramani_common INTERFACE
  wiramani_warnings Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core QCoro6::Network)

add_library(wiramani_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
target_link_libraries(wiramani_pch PUBLIC wiramani_common)
target_precompile_headers(wiramani_pch PRIVATE
  <algorithm> <coroutine> <functional> <memory> <optional> <stdexcept> <utility> <vector>
  <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> <QtNetwork/QtNetwork>
  <QCoroTask> <QCoroNetworkReply> <QCoroSignal> <QCoroTimer>)

# wiramani_use_pch(target): compiles target with the shared precompiled header.
function(wiramani_use_pch target)
  target_link_libraries(${target} PRIVATE wiramani_common)
  target_precompile_headers(${target} REUSE_FROM wiramani_pch)
endfunction()
