# Sending a clip by e-mail and opening clip addresses.
find_package(CURL REQUIRED)
target_sources(hoardwell_tools PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LaunchUrl.cpp ${CMAKE_CURRENT_LIST_DIR}/LaunchUrl.h
    ${CMAKE_CURRENT_LIST_DIR}/SendMail.cpp ${CMAKE_CURRENT_LIST_DIR}/SendMail.h
    ${CMAKE_CURRENT_LIST_DIR}/SmtpDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/SmtpDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/SmtpTransfer.cpp ${CMAKE_CURRENT_LIST_DIR}/SmtpTransfer.h
)
target_link_libraries(hoardwell_tools PRIVATE CURL::libcurl)
