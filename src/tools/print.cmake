find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_sources(hoardwell_tools PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PrintPages.cpp ${CMAKE_CURRENT_LIST_DIR}/PrintPages.h
    ${CMAKE_CURRENT_LIST_DIR}/Printing.cpp ${CMAKE_CURRENT_LIST_DIR}/Printing.h
)
target_link_libraries(hoardwell_tools PUBLIC Qt6::PrintSupport)
