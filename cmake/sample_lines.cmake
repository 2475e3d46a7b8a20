# znt_sample_build_line(<source> <out>): the build line a sample's top comment gives after "make, which
# runs": the next comment line and the lines indented deeper than it, joined with single blanks; empty
# when the source gives none. The package's guide lists these lines, and the package test holds each
# against what the sample's Makefile runs.
function(znt_sample_build_line source out)
    file(READ ${source} content)
    string(REPLACE ";" "," content "${content}")   # no command line holds one; a list would split there
    string(REPLACE "\n" ";" lines "${content}")
    set(command "")
    set(state search)
    foreach(line IN LISTS lines)
        # The comment's leader (" *", "//", or none in a Pascal block); CMake refuses an empty match.
        string(REGEX MATCH "^#[ \t]*(\\*|//)?" prefix "#${line}")
        string(LENGTH "${prefix}" prefixLength)
        math(EXPR prefixLength "${prefixLength} - 1")
        string(SUBSTRING "${line}" ${prefixLength} -1 text)
        string(STRIP "${text}" words)
        string(LENGTH "${text}" depth)
        if(NOT words STREQUAL "")
            string(FIND "${text}" "${words}" depth)   # the indentation
        endif()
        if(state STREQUAL search)
            if(text MATCHES "make, which runs$")
                set(state first)
            endif()
        elseif(state STREQUAL first)
            set(command "${words}")
            set(firstDepth ${depth})
            set(state more)
        elseif(depth GREATER firstDepth AND NOT words STREQUAL "")
            string(APPEND command " ${words}")
        else()
            break()
        endif()
    endforeach()
    set(${out} "${command}" PARENT_SCOPE)
endfunction()
