# Retention and Trash, backups, and the Category Properties dialog.
target_sources(hoardwell_store PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Backup.cpp ${CMAKE_CURRENT_LIST_DIR}/Backup.h
    ${CMAKE_CURRENT_LIST_DIR}/CatPropsDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CatPropsDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/Retention.cpp ${CMAKE_CURRENT_LIST_DIR}/Retention.h
)
