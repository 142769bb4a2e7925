# The category tree pane and the icons drawn in code.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CategoryTree.cpp ${CMAKE_CURRENT_LIST_DIR}/CategoryTree.h
    ${CMAKE_CURRENT_LIST_DIR}/Icons.cpp ${CMAKE_CURRENT_LIST_DIR}/Icons.h
)
