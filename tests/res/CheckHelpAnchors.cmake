# Checks that each help page has a topic for every help context the program can ask for, so that
# F1 never opens it at the wrong place. The contexts are computed from the constants that the
# program itself uses, read from their definitions: a dialog asks for kHelpBaseResource plus its
# template number (IDD_...), a message box of the class library for kHelpBasePrompt plus its
# string number (kIds...). Only definitions count, never a number written in a comment, so that a
# constant given another value is checked at that value, and a base constant that is renamed or
# gone stops the check. The help file marks each topic with
# id="ctx-<context in lowercase hexadecimal>".
#
# The pages of the other languages are translations of the first: each must have the same anchors
# in the same order, every link on a page must lead to an anchor of that page, and the pages must
# have the same headings, paragraphs, tables, rows and list items in the same order, so that a
# topic, a row or a step left out of a translation is caught.
#   cmake "-DHELP=<help file>;<help file>..." "-DHEADERS=<header>;<header>..."
#         -P CheckHelpAnchors.cmake
cmake_minimum_required(VERSION 3.25)

set(names "")
foreach(header IN LISTS HEADERS)
    file(STRINGS "${header}" lines REGEX "^[ \t]*inline constexpr ")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*inline constexpr [A-Za-z0-9_: ]+ ([A-Za-z_][A-Za-z0-9_]*) = (0[xX][0-9a-fA-F]+|[0-9]+);")
            set(value_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
            list(APPEND names ${CMAKE_MATCH_1})
        endif()
    endforeach()
endforeach()
foreach(base IN ITEMS kHelpBaseResource kHelpBasePrompt)
    if(NOT DEFINED value_${base})
        message(FATAL_ERROR "No definition of ${base} in: ${HEADERS}")
    endif()
endforeach()

set(contexts "")
set(found "")
foreach(name IN LISTS names)
    if(name MATCHES "^IDD_")
        set(base ${value_kHelpBaseResource})
    elseif(name MATCHES "^kIds")
        set(base ${value_kHelpBasePrompt})
    else()
        continue()
    endif()
    math(EXPR context "${base} + ${value_${name}}" OUTPUT_FORMAT HEXADECIMAL)
    string(TOLOWER "${context}" context)
    list(APPEND contexts ${context})
    list(APPEND found "${name}=${context}")
endforeach()
if(NOT names MATCHES "(^|;)IDD_")
    message(FATAL_ERROR "No dialog template number (IDD_...) defined in: ${HEADERS}")
endif()
if(NOT names MATCHES "(^|;)kIds")
    message(FATAL_ERROR "No string number (kIds...) defined in: ${HEADERS}")
endif()

# The anchors, the links and the outline of block elements of one page.
function(read_page page)
    file(READ "${page}" text)
    string(REGEX MATCHALL " id=\"[^\"]*\"" ids "${text}")
    string(REGEX MATCHALL " href=\"#[^\"]*\"" links "${text}")
    string(REGEX MATCHALL "<(h[1-6]|p|table|tr|ul|ol|li|pre)[ >]" outline "${text}")
    set(text "${text}" PARENT_SCOPE)
    set(ids "${ids}" PARENT_SCOPE)
    set(links "${links}" PARENT_SCOPE)
    set(outline "${outline}" PARENT_SCOPE)
endfunction()

set(first "")
foreach(page IN LISTS HELP)
    read_page("${page}")
    set(missing "")
    foreach(entry IN LISTS found)
        string(REGEX REPLACE "^(.*)=0x(.*)$" "\\1" name "${entry}")
        string(REGEX REPLACE "^(.*)=0x(.*)$" "ctx-\\2" anchor "${entry}")
        if(NOT text MATCHES "id=\"${anchor}\"")
            list(APPEND missing "${anchor} (${name})")
        endif()
    endforeach()
    if(missing)
        message(FATAL_ERROR "${page}: no topic for ${missing}")
    endif()
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^ href=\"#(.*)\"$" " id=\"\\1\"" target "${link}")
        if(NOT target IN_LIST ids)
            message(FATAL_ERROR "${page}: the link${link} leads to no anchor of the page")
        endif()
    endforeach()
    if(NOT first)
        set(first "${page}")
        set(first_ids "${ids}")
        set(first_outline "${outline}")
    else()
        if(NOT ids STREQUAL first_ids)
            message(FATAL_ERROR "${page}: the anchors differ from those of ${first}:\n"
                                "${ids}\n${first_ids}")
        endif()
        if(NOT outline STREQUAL first_outline)
            # The first element where the outlines part names the place to look at.
            list(LENGTH outline count)
            list(LENGTH first_outline first_count)
            set(at 0)
            while(at LESS count AND at LESS first_count)
                list(GET outline ${at} mine)
                list(GET first_outline ${at} theirs)
                if(NOT mine STREQUAL theirs)
                    break()
                endif()
                math(EXPR at "${at} + 1")
            endwhile()
            message(FATAL_ERROR "${page}: the outline of block elements parts from that of "
                                "${first} at element ${at} (${count} against ${first_count})")
        endif()
    endif()
    list(LENGTH outline elements)
    message(STATUS "${page}: a topic for each of ${found}; ${elements} block elements")
endforeach()
