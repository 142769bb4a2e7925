# Sending a clip by e-mail and opening clip addresses. The exchange with the server is the
# module hoardwell-mail, loaded when the first clip is sent: libcurl and what it needs are not
# mapped by a program that never sends mail.
find_package(CURL REQUIRED)
target_sources(hoardwell_tools PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LaunchUrl.cpp ${CMAKE_CURRENT_LIST_DIR}/LaunchUrl.h
    ${CMAKE_CURRENT_LIST_DIR}/SendMail.cpp ${CMAKE_CURRENT_LIST_DIR}/SendMail.h
    ${CMAKE_CURRENT_LIST_DIR}/SmtpDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/SmtpDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/SmtpExchange.h
    ${CMAKE_CURRENT_LIST_DIR}/SmtpTransfer.cpp ${CMAKE_CURRENT_LIST_DIR}/SmtpTransfer.h
)
target_link_libraries(hoardwell_tools PRIVATE hoardwell_platform)
# The About box names libcurl's version: its headers only.
target_include_directories(hoardwell_tools PRIVATE ${CURL_INCLUDE_DIRS})

add_library(hoardwell-mail MODULE ${CMAKE_CURRENT_LIST_DIR}/SmtpExchange.cpp)
target_include_directories(hoardwell-mail PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(hoardwell-mail PRIVATE Qt6::Core CURL::libcurl)
set_target_properties(hoardwell-mail PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${HOARDWELL_OUTPUT_DIR} CXX_VISIBILITY_PRESET hidden)
add_dependencies(hoardwell_tools hoardwell-mail)
install(TARGETS hoardwell-mail LIBRARY DESTINATION ${HOARDWELL_PRIVATE_INSTALL_DIR})
