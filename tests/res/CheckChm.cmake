# Checks the compiled help that the Windows program opens: it must hold the help page as
# Morvantel.html, unchanged, with a topic for every help context the program can ask for (the
# same check as the help file's own), be marked with the help's language (0x411 Japanese, 0x409
# English) so that HTML Help reads its title and contents in the right code page, and lead from
# every entry of its contents to a place that exists on the page.
#   cmake -DCHM=<.chm> -DHELP=<help file> -DLANGUAGE=<0x411 or 0x409> "-DHEADERS=<header>;..."
#         -DSEVEN_ZIP=<7z> -DANCHORS=<CheckHelpAnchors.cmake> -DWORK=<scratch folder>
#         -P CheckChm.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT SEVEN_ZIP)
    message(FATAL_ERROR "7z (package p7zip-full) is needed to read ${CHM}")
endif()
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${SEVEN_ZIP}" x -y "-o${WORK}" "${CHM}" RESULT_VARIABLE result
                OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SEVEN_ZIP} could not read ${CHM}: ${result}")
endif()
set(page "${WORK}/Morvantel.html")
if(NOT EXISTS "${page}")
    message(FATAL_ERROR "${CHM}: holds no Morvantel.html")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${page}" "${HELP}"
                RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "${CHM}: Morvantel.html differs from ${HELP}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DHELP=${page} "-DHEADERS=${HEADERS}" -P "${ANCHORS}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CHM}: Morvantel.html lacks a help topic")
endif()

# The language of the whole file sits at byte 0x14 of its header, little-endian.
# The language number as four hexadecimal digits, its two bytes swapped, then two zero bytes.
if(NOT LANGUAGE MATCHES "^0x([0-9a-fA-F][0-9a-fA-F]?[0-9a-fA-F]?[0-9a-fA-F]?)$")
    message(FATAL_ERROR "LANGUAGE must be a hexadecimal number such as 0x411")
endif()
string(TOLOWER "000${CMAKE_MATCH_1}" digits)
string(REGEX REPLACE "^.*(..)(..)$" "\\2\\10000" expected "${digits}")
file(READ "${CHM}" language OFFSET 20 LIMIT 4 HEX)
if(NOT language STREQUAL expected)
    message(FATAL_ERROR "${CHM}: the language is ${language} (little-endian), not ${LANGUAGE}")
endif()

file(GLOB contents "${WORK}/*.hhc")
if(NOT contents)
    message(FATAL_ERROR "${CHM}: has no table of contents")
endif()
file(READ "${contents}" toc)
file(READ "${page}" html)
string(REGEX MATCHALL "value=\"Morvantel.html#[^\"]*\"" links "${toc}")
if(NOT links)
    message(FATAL_ERROR "${CHM}: the table of contents leads to no topic")
endif()
foreach(link IN LISTS links)
    string(REGEX REPLACE "^value=\"Morvantel.html#(.*)\"$" "\\1" anchor "${link}")
    if(NOT html MATCHES "id=\"${anchor}\"")
        message(FATAL_ERROR "${CHM}: the table of contents leads to #${anchor}, which the page lacks")
    endif()
endforeach()
list(LENGTH links count)
message(STATUS "${CHM}: Morvantel.html with every topic, language ${LANGUAGE}, "
               "${count} entries of contents")
