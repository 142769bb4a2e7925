# The caret of other applications over the accessibility bus (AT-SPI on D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_sources(hoardwell_platform_x11 PRIVATE x11/AtSpiCaret.cpp x11/AtSpiCaret.h)
target_link_libraries(hoardwell_platform_x11 PRIVATE Qt6::DBus)
