# Checks that the desktop entry and the AppStream metainfo speak English by default and Japanese
# where the desktop's language is Japanese: each text a user reads there has an untagged value in
# English and a Japanese one beside it ([ja] in the entry, xml:lang="ja" in the metainfo). The
# freedesktop validators accept an entry or a metainfo with a translation missing or with the
# languages swapped, which desktops then show to the wrong users; this catches both. An English
# value is taken to be one of printable ASCII characters only, which no Japanese text is.
#   cmake -DDESKTOP=<desktop entry> -DMETAINFO=<metainfo> -P CheckLanguages.cmake
cmake_minimum_required(VERSION 3.25)

set(problems "")

# The entry is read whole: a value such as Keywords holds semicolons, which split a CMake list.
file(READ "${DESKTOP}" desktop)
foreach(key IN ITEMS Name GenericName Comment Keywords)
    set(english "")
    set(japanese "")
    if("\n${desktop}" MATCHES "\n${key}=([^\n]*)")
        set(english "${CMAKE_MATCH_1}")
    endif()
    if("\n${desktop}" MATCHES "\n${key}\\[ja\\]=([^\n]*)")
        set(japanese "${CMAKE_MATCH_1}")
    endif()
    if(english STREQUAL "")
        list(APPEND problems "${DESKTOP}: no untagged ${key}")
    elseif(NOT english MATCHES "^[ -~]+$")
        list(APPEND problems "${DESKTOP}: the untagged ${key} is not English: ${english}")
    endif()
    if(japanese STREQUAL "")
        list(APPEND problems "${DESKTOP}: no ${key}[ja]")
    endif()
endforeach()

# In the metainfo each English element is followed by its Japanese twin, in the same order.
file(READ "${METAINFO}" metainfo)
foreach(element IN ITEMS summary p caption)
    string(REGEX MATCHALL "<${element}( xml:lang=\"[^\"]*\")?>[^<]*</${element}>" found
           "${metainfo}")
    set(expected english)
    set(count 0)
    foreach(text IN LISTS found)
        string(REGEX REPLACE "^<[^>]*>[ \n]*(.*[^ \n])[ \n]*</.*$" "\\1" body "${text}")
        string(REPLACE "\n" " " body "${body}")
        if(text MATCHES "^<${element}>")
            if(expected STREQUAL "japanese")
                list(APPEND problems "${METAINFO}: no Japanese ${element} before \"${body}\"")
            endif()
            if(NOT body MATCHES "^[ -~]+$")
                list(APPEND problems "${METAINFO}: the untagged ${element} is not English: ${body}")
            endif()
            set(expected japanese)
            math(EXPR count "${count} + 1")
        elseif(text MATCHES "^<${element} xml:lang=\"ja\">")
            if(NOT expected STREQUAL "japanese")
                list(APPEND problems "${METAINFO}: a Japanese ${element} without English: ${body}")
            endif()
            set(expected english)
        endif()
    endforeach()
    if(expected STREQUAL "japanese")
        list(APPEND problems "${METAINFO}: the last ${element} has no Japanese twin")
    endif()
    if(count EQUAL 0)
        list(APPEND problems "${METAINFO}: no ${element}")
    endif()
    message(STATUS "${METAINFO}: ${count} ${element} in English and in Japanese")
endforeach()

if(problems)
    string(REPLACE ";" "\n" problems "${problems}")
    message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${DESKTOP}: Name, GenericName, Comment and Keywords in English and in Japanese")
