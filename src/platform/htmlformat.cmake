# The "HTML Format" block and uri-list helpers are plain functions every platform shares.
target_sources(hoardwell_platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/HtmlFormat.cpp ${CMAKE_CURRENT_LIST_DIR}/HtmlFormat.h
    ${CMAKE_CURRENT_LIST_DIR}/UriList.cpp ${CMAKE_CURRENT_LIST_DIR}/UriList.h
    ${CMAKE_CURRENT_LIST_DIR}/ClipboardOffer.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipboardOffer.h)
