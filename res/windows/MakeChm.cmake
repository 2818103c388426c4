# Compiles the help file into the compiled HTML help that the Windows program opens with F1.
#
# The page goes in unchanged as Morvantel.html, so every topic keeps its anchor "ctx-<context>"
# and the program can open "Morvantel.chm::/Morvantel.html#ctx-<context>". The table of contents
# is made from the page's own headings: each h2 a chapter, each h3 a topic inside the chapter
# before it. The window title is the page's <title>.
#
# HTML Help reads the project's title and the table of contents in the code page of the help's
# language: for Japanese (0x411) both are written in Shift_JIS (code page 932), for English
# (0x409) in Windows-1252. A character that the code page lacks stops the build rather than
# turning into a question mark. The page itself declares UTF-8 and is shown as such.
#
# The compiled file keeps the name it is installed under (Morvantel.chm, Morvantel.en.chm), which
# HTML Help records inside it; the page in it is Morvantel.html in every language, so that the
# program opens the same topic in whichever file it chooses.
#   cmake -DHELP=<help file> -DLANGUAGE=<0x411 or 0x409> -DCHMCMD=<chmcmd> -DICONV=<iconv>
#         -DWORK=<scratch folder> -DOUTPUT=<.chm to write> -P MakeChm.cmake
cmake_minimum_required(VERSION 3.25)

if(LANGUAGE STREQUAL "0x411")
    set(language_name "Japanese")
    set(code_page CP932)
    set(charset Shift_JIS)
elseif(LANGUAGE STREQUAL "0x409")
    set(language_name "English (United States)")
    set(code_page CP1252)
    set(charset Windows-1252)
else()
    message(FATAL_ERROR "No code page known for the help language '${LANGUAGE}'")
endif()
get_filename_component(compiled "${OUTPUT}" NAME)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
configure_file("${HELP}" "${WORK}/Morvantel.html" COPYONLY)
file(READ "${HELP}" page)

if(NOT page MATCHES "<title>([^<]*)</title>")
    message(FATAL_ERROR "${HELP}: has no <title>")
endif()
set(title "${CMAKE_MATCH_1}")

# A table-of-contents entry, as HTML Help's sitemap format writes it.
function(toc_entry out name local)
    string(REGEX REPLACE "<[^>]*>" "" name "${name}")
    string(REPLACE "\"" "&quot;" name "${name}")
    string(CONCAT entry "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"${name}\">"
                        "<param name=\"Local\" value=\"${local}\"></OBJECT>\n")
    set(${out} "${entry}" PARENT_SCOPE)
endfunction()

toc_entry(entries "${title}" "Morvantel.html")
string(APPEND toc "${entries}")
string(APPEND toc "<UL>\n")
string(REGEX MATCHALL "<h[23] id=\"[^\"]*\">[^\n]*</h[23]>" headings "${page}")
if(NOT headings)
    message(FATAL_ERROR "${HELP}: has no headings with an id for the table of contents")
endif()
set(in_chapter FALSE)
foreach(heading IN LISTS headings)
    string(REGEX MATCH "^<h([23]) id=\"([^\"]*)\">(.*)</h[23]>$" heading "${heading}")
    set(level ${CMAKE_MATCH_1})
    toc_entry(entry "${CMAKE_MATCH_3}" "Morvantel.html#${CMAKE_MATCH_2}")
    if(level EQUAL 2 AND in_chapter)
        string(APPEND toc "</UL>\n")
        set(in_chapter FALSE)
    elseif(level EQUAL 3 AND NOT in_chapter)
        string(APPEND toc "<UL>\n")
        set(in_chapter TRUE)
    endif()
    string(APPEND toc "${entry}")
endforeach()
if(in_chapter)
    string(APPEND toc "</UL>\n")
endif()
string(APPEND toc "</UL>\n")

file(WRITE "${WORK}/toc.utf8"
"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">
<HTML>
<HEAD>
<meta http-equiv=\"Content-Type\" content=\"text/html; charset=${charset}\">
</HEAD>
<BODY>
<UL>
${toc}</UL>
</BODY>
</HTML>
")

# The window "main" shows the contents beside the page, opened at the page's start, with the
# usual buttons (hide, back, forward, home, print and options).
file(WRITE "${WORK}/project.utf8"
"[OPTIONS]
Compatibility=1.1 or later
Compiled file=${compiled}
Contents file=Morvantel.hhc
Default Window=main
Default topic=Morvantel.html
Display compile progress=No
Language=${LANGUAGE} ${language_name}
Title=${title}

[WINDOWS]
main=\"${title}\",\"Morvantel.hhc\",,\"Morvantel.html\",\"Morvantel.html\",,,,,0x120,,0x304E,,,,,,,,0

[FILES]
Morvantel.html
")

foreach(pair "toc.utf8;Morvantel.hhc" "project.utf8;Morvantel.hhp")
    list(GET pair 0 from)
    list(GET pair 1 to)
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t ${code_page} "${WORK}/${from}"
                    OUTPUT_FILE "${WORK}/${to}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ICONV} could not write ${to} in ${code_page}: ${result}")
    endif()
endforeach()

execute_process(COMMAND "${CHMCMD}" --no-html-scan Morvantel.hhp
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE result OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/${compiled}")
    message(FATAL_ERROR "${CHMCMD} failed (${result}):\n${log}")
endif()
file(COPY_FILE "${WORK}/${compiled}" "${OUTPUT}")
