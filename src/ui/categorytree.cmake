# The category tree pane, its category picker and Category Properties dialog, and the icons
# drawn in code.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CategoryTree.cpp ${CMAKE_CURRENT_LIST_DIR}/CategoryTree.h
    ${CMAKE_CURRENT_LIST_DIR}/CatPropsDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CatPropsDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/MoveClipDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/MoveClipDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/Icons.cpp ${CMAKE_CURRENT_LIST_DIR}/Icons.h
)
