# Global hotkeys through the desktop's shortcut portal (D-Bus), for the Wayland side.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_library(hoardwell_platform_portal STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PortalShortcuts.cpp ${CMAKE_CURRENT_LIST_DIR}/PortalShortcuts.h)
target_link_libraries(hoardwell_platform_portal PUBLIC hoardwell_platform Qt6::DBus)
target_link_libraries(hoardwell_platform_wayland PRIVATE hoardwell_platform_portal)
