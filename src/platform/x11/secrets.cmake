# The key for saved passwords in the desktop's Secret Service (D-Bus).
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_sources(hoardwell_platform_x11 PRIVATE x11/SecretServiceKey.cpp x11/SecretServiceKey.h)
target_link_libraries(hoardwell_platform_x11 PRIVATE Qt6::DBus)
