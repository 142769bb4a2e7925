# Retention and Trash, and backups.
target_sources(hoardwell_store PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Backup.cpp ${CMAKE_CURRENT_LIST_DIR}/Backup.h
    ${CMAKE_CURRENT_LIST_DIR}/Retention.cpp ${CMAKE_CURRENT_LIST_DIR}/Retention.h
)
