# X11 input and window services: key grabs, XTest injection and window queries, all over the
# xcb connection of Qt's platform plugin. xkbcommon converts between keysyms and characters.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xkbcommon)

target_sources(hoardwell_platform_x11 PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/X11Display.cpp ${CMAKE_CURRENT_LIST_DIR}/X11Display.h
    ${CMAKE_CURRENT_LIST_DIR}/X11Input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/X11Windows.cpp
)
target_link_libraries(hoardwell_platform_x11 PRIVATE PkgConfig::XCB)
