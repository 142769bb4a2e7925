# The built-in web browser tab. With Qt WebEngine (HOARDWELL_WEBENGINE, on when found) the
# page engine is the module hoardwell_webengine, loaded beside the program on first use;
# without it the viewer keeps two tabs and every browser step is skipped.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BrowserEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/BrowserLogic.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserLogic.h
    ${CMAKE_CURRENT_LIST_DIR}/BrowserModule.h
    ${CMAKE_CURRENT_LIST_DIR}/BrowserPane.h
    ${CMAKE_CURRENT_LIST_DIR}/WebBrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/WebBrowser.h
)
if(NOT DEFINED HOARDWELL_WEBENGINE)
    find_package(Qt6 QUIET COMPONENTS WebEngineWidgets)
    option(HOARDWELL_WEBENGINE "Build the built-in web browser" ${Qt6WebEngineWidgets_FOUND})
endif()
if(HOARDWELL_WEBENGINE)
    find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
    # Not linked into the program: merely mapping the engine's libraries costs ~27 MiB.
    add_library(hoardwell_webengine MODULE ${CMAKE_CURRENT_LIST_DIR}/BrowserEngineWeb.cpp
        ${CMAKE_CURRENT_LIST_DIR}/BrowserModule.h)
    set_target_properties(hoardwell_webengine PROPERTIES
        PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${HOARDWELL_OUTPUT_DIR})
    target_link_libraries(hoardwell_webengine PRIVATE Qt6::WebEngineWidgets Qt6::Widgets)
    target_sources(hoardwell_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BrowserEngineLoader.cpp)
    target_compile_definitions(hoardwell_ui
        PUBLIC HOARDWELL_HAS_WEBENGINE=1
        PRIVATE HOARDWELL_BROWSER_MODULE_DIR="${HOARDWELL_OUTPUT_DIR}")
    add_dependencies(hoardwell_ui hoardwell_webengine)
else()
    target_sources(hoardwell_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BrowserEngineNone.cpp)
endif()
