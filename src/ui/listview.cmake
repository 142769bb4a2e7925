# The clip list (its model, sorting and view), the clip viewer with its editor toolbar, and spell
# checking.
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ClipList.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipList.h
    ${CMAKE_CURRENT_LIST_DIR}/ClipListModel.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/ClipListSort.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipListSort.h
    ${CMAKE_CURRENT_LIST_DIR}/ClipViewer.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipViewer.h
    ${CMAKE_CURRENT_LIST_DIR}/EditorToolbar.cpp ${CMAKE_CURRENT_LIST_DIR}/EditorToolbar.h
    ${CMAKE_CURRENT_LIST_DIR}/FontNames.h
    ${CMAKE_CURRENT_LIST_DIR}/SpellCheck.cpp ${CMAKE_CURRENT_LIST_DIR}/SpellCheck.h
)
target_link_libraries(hoardwell_ui PRIVATE PkgConfig::HUNSPELL)
