# Categories: rows, tree state, the name dialog, the picker, and the message-box seam.
target_sources(hoardwell_store PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Categories.cpp ${CMAKE_CURRENT_LIST_DIR}/Categories.h
    ${CMAKE_CURRENT_LIST_DIR}/CategoryNameDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CategoryNameDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageBox.h
    ${CMAKE_CURRENT_LIST_DIR}/MoveClipDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/MoveClipDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/TreeState.cpp ${CMAKE_CURRENT_LIST_DIR}/TreeState.h
)
