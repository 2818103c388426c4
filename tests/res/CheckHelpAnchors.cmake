# Checks that the help file has a topic for every help context the program can ask for, so that
# F1 never opens it at the wrong place. The contexts are computed from the constants that the
# program itself uses, read from their definitions: a dialog asks for kHelpBaseResource plus its
# template number (IDD_...), a message box of the class library for kHelpBasePrompt plus its
# string number (kIds...). Only definitions count, never a number written in a comment, so that a
# constant given another value is checked at that value, and a base constant that is renamed or
# gone stops the check. The help file marks each topic with
# id="ctx-<context in lowercase hexadecimal>".
#   cmake -DHELP=<help file> "-DHEADERS=<header>;<header>..." -P CheckHelpAnchors.cmake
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

file(READ "${HELP}" help)
set(missing "")
foreach(entry IN LISTS found)
    string(REGEX REPLACE "^(.*)=0x(.*)$" "\\1" name "${entry}")
    string(REGEX REPLACE "^(.*)=0x(.*)$" "ctx-\\2" anchor "${entry}")
    if(NOT help MATCHES "id=\"${anchor}\"")
        list(APPEND missing "${anchor} (${name})")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${HELP}: no topic for ${missing}")
endif()
message(STATUS "${HELP}: a topic for each of ${found}")
