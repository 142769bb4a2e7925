# The Wayland desktop: data-control for the clipboard, foreign-toplevel for windows and a
# virtual keyboard for pasting and typing. The protocol code is generated at build time.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET GLOBAL wayland-client xkbcommon)
pkg_get_variable(WAYLAND_SCANNER_FROM_PC wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS "${WAYLAND_SCANNER_FROM_PC}" REQUIRED)

set(HW_WL_GEN ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${HW_WL_GEN})
set(HW_WL_SOURCES)
foreach(proto wlr-data-control-unstable-v1 wlr-foreign-toplevel-management-unstable-v1
        virtual-keyboard-unstable-v1)
    set(xml ${CMAKE_CURRENT_LIST_DIR}/protocols/${proto}.xml)
    add_custom_command(
        OUTPUT ${HW_WL_GEN}/${proto}-client.h ${HW_WL_GEN}/${proto}.c
        COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${HW_WL_GEN}/${proto}-client.h
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${HW_WL_GEN}/${proto}.c
        DEPENDS ${xml} VERBATIM)
    list(APPEND HW_WL_SOURCES ${HW_WL_GEN}/${proto}-client.h ${HW_WL_GEN}/${proto}.c)
endforeach()

add_library(hoardwell_wayland_protocols STATIC ${HW_WL_SOURCES})
target_include_directories(hoardwell_wayland_protocols PUBLIC ${HW_WL_GEN})
target_link_libraries(hoardwell_wayland_protocols PUBLIC PkgConfig::WAYLAND)
set_target_properties(hoardwell_wayland_protocols PROPERTIES LINKER_LANGUAGE C)

add_library(hoardwell_platform_wayland STATIC
    ${CMAKE_CURRENT_LIST_DIR}/WaylandPlatform.cpp ${CMAKE_CURRENT_LIST_DIR}/WaylandPlatform.h
    ${CMAKE_CURRENT_LIST_DIR}/WaylandClipboard.cpp ${CMAKE_CURRENT_LIST_DIR}/WaylandClipboard.h
    ${CMAKE_CURRENT_LIST_DIR}/WaylandSession.cpp ${CMAKE_CURRENT_LIST_DIR}/WaylandSession.h
    ${CMAKE_CURRENT_LIST_DIR}/WaylandKeymap.cpp ${CMAKE_CURRENT_LIST_DIR}/WaylandKeymap.h
)
target_link_libraries(hoardwell_platform_wayland
    PUBLIC hoardwell_platform
    PRIVATE hoardwell_platform_x11 hoardwell_wayland_protocols Qt6::Widgets)
