# The toolbar, menu and window pictures, and the About box. The About box asks SQLite for its
# version; the other libraries it names are read from their headers.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/AboutDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/ToolbarIcons.cpp ${CMAKE_CURRENT_LIST_DIR}/ToolbarIcons.h
)
target_link_libraries(hoardwell_ui PRIVATE PkgConfig::SQLITE3)
