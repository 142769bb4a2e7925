# Categories: rows and the tree state's bytes.
target_sources(hoardwell_store PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Categories.cpp ${CMAKE_CURRENT_LIST_DIR}/Categories.h
    ${CMAKE_CURRENT_LIST_DIR}/TreeState.cpp ${CMAKE_CURRENT_LIST_DIR}/TreeState.h
)
