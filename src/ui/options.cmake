# The Options dialog and the data-folder move.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DataMove.cpp ${CMAKE_CURRENT_LIST_DIR}/DataMove.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.h
)
target_link_libraries(hoardwell_ui PRIVATE PkgConfig::SQLITE3)
