# The rule list, the rule editor and the replacement list.
target_sources(hoardwell_rules PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RulesDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/RulesDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/NewRuleDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/NewRuleDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/SrchRepAdvDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/SrchRepAdvDialog.h
)
target_link_libraries(hoardwell_rules PUBLIC Qt6::Widgets)
