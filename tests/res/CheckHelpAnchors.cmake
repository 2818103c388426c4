# Checks that the help file has a topic for every help context the program can ask for, so that
# F1 never opens it at the wrong place. The contexts are read from the program's own headers:
# a dialog asks for 0x20000 plus its template number (IDD_...), a message box of the class
# library for 0x30000 plus its string number (0xF...). The help file marks each topic with
# id="ctx-<context in lowercase hexadecimal>".
#   cmake -DHELP=<help file> "-DHEADERS=<header>;<header>..." -P CheckHelpAnchors.cmake
cmake_minimum_required(VERSION 3.25)

set(contexts "")
foreach(header IN LISTS HEADERS)
    file(STRINGS "${header}" lines)
    foreach(line IN LISTS lines)
        if(line MATCHES "IDD_[A-Z0-9_]+[ =]+([0-9]+)")
            math(EXPR context "0x20000 + ${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
            list(APPEND contexts ${context})
        endif()
        # String numbers, whether defined as constants or noted beside the texts they number.
        string(REGEX MATCHALL "0[xX][fF][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]" numbers "${line}")
        foreach(number IN LISTS numbers)
            math(EXPR context "0x30000 + ${number}" OUTPUT_FORMAT HEXADECIMAL)
            list(APPEND contexts ${context})
        endforeach()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES contexts)
if(NOT contexts MATCHES "0x200")
    message(FATAL_ERROR "No dialog template number found in: ${HEADERS}")
endif()
if(NOT contexts MATCHES "0x3f")
    message(FATAL_ERROR "No string number found in: ${HEADERS}")
endif()

file(READ "${HELP}" help)
set(missing "")
foreach(context IN LISTS contexts)
    string(TOLOWER "${context}" context)
    string(REGEX REPLACE "^0x" "ctx-" anchor "${context}")
    if(NOT help MATCHES "id=\"${anchor}\"")
        list(APPEND missing ${anchor})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${HELP}: no topic for ${missing}")
endif()
message(STATUS "${HELP}: a topic for each of ${contexts}")
