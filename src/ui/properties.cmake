# The clip properties dialog.
target_sources(hoardwell_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PropertiesDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/PropertiesDialog.h
)
