# Clips and payloads: the hidden text and picture buffers, the BMP writer, the clip operations.
target_sources(hoardwell_store PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Bmp.cpp ${CMAKE_CURRENT_LIST_DIR}/Bmp.h
    ${CMAKE_CURRENT_LIST_DIR}/Clips.cpp ${CMAKE_CURRENT_LIST_DIR}/Clips.h
    ${CMAKE_CURRENT_LIST_DIR}/EditCache.cpp ${CMAKE_CURRENT_LIST_DIR}/EditCache.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageCache.cpp ${CMAKE_CURRENT_LIST_DIR}/ImageCache.h
)
