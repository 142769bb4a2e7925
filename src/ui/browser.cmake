# The built-in web browser tab. With Qt WebEngine (HOARDWELL_WEBENGINE, on when found) the
# page engine runs in the program hoardwell-browser (src/browserhost), started on first use;
# the program itself links neither the engine nor OpenGL. Without it the viewer keeps two
# tabs and every browser step is skipped.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/BrowserEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/BrowserLogic.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserLogic.h
    ${CMAKE_CURRENT_LIST_DIR}/BrowserPane.h
    ${CMAKE_CURRENT_LIST_DIR}/WebBrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/WebBrowser.h
)
if(NOT DEFINED HOARDWELL_WEBENGINE)
    find_package(Qt6 QUIET COMPONENTS WebEngineWidgets)
    option(HOARDWELL_WEBENGINE "Build the built-in web browser" ${Qt6WebEngineWidgets_FOUND})
endif()
if(HOARDWELL_WEBENGINE)
    target_sources(hoardwell_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/BrowserChannel.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserChannel.h
        ${CMAKE_CURRENT_LIST_DIR}/BrowserEngineChild.cpp)
    target_link_libraries(hoardwell_ui PUBLIC Qt6::Network)
    find_package(Qt6 REQUIRED COMPONENTS WebEngineWidgets)
    target_compile_definitions(hoardwell_ui
        PUBLIC HOARDWELL_HAS_WEBENGINE=1
        PRIVATE HOARDWELL_BROWSER_PROGRAM_DIR="${HOARDWELL_OUTPUT_DIR}"
                HOARDWELL_BROWSER_FROM_BIN="${HOARDWELL_BROWSER_FROM_BIN}"
                HOARDWELL_WEBENGINE_VERSION="${Qt6WebEngineWidgets_VERSION}")
    add_subdirectory(${PROJECT_SOURCE_DIR}/src/browserhost ${CMAKE_BINARY_DIR}/src/browserhost)
    add_dependencies(hoardwell_ui hoardwell-browser)
else()
    target_sources(hoardwell_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BrowserEngineNone.cpp)
endif()
