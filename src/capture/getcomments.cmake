# The comment prompt of AddClip.
target_sources(hoardwell_capture PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GetCommentsDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/GetCommentsDialog.h
)
