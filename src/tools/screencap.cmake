target_sources(hoardwell_tools PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ScreenCapture.cpp ${CMAKE_CURRENT_LIST_DIR}/ScreenCapture.h
    ${CMAKE_CURRENT_LIST_DIR}/ScreenCaptureGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScreenCaptureGeometry.h
)
