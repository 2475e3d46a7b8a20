# znt_sample_build_line(<source> <out> [<variants out>]): the build line a sample's top comment gives
# after "make, which runs": the next comment line and the lines indented deeper than it, joined with
# single blanks; empty when the source gives none. The variants are the make lines for the other
# module (the 64-bit one): after the build line and the prose that follows it, each line indented as
# deep as the build line and starting with "make " (deeper lines continue it), up to the next prose
# line; a list, empty when there are none. The package's guide lists these lines, and the package test
# holds each against what the sample's Makefile runs.
function(znt_sample_build_line source out)
    file(READ ${source} content)
    string(REPLACE ";" "," content "${content}")   # no command line holds one; a list would split there
    string(REPLACE "\n" ";" lines "${content}")
    set(command "")
    set(variants "")
    set(variant "")
    set(state "searching")
    foreach(line IN LISTS lines)
        # The comment's leader (" *", "//", or none in a Pascal block); CMake refuses an empty match.
        string(REGEX MATCH "^#([ \t]*(\\*|//))?" prefix "#${line}")
        string(LENGTH "${prefix}" prefixLength)
        math(EXPR prefixLength "${prefixLength} - 1")
        string(SUBSTRING "${line}" ${prefixLength} -1 text)
        string(STRIP "${text}" words)
        string(LENGTH "${text}" depth)
        if(NOT words STREQUAL "")
            string(FIND "${text}" "${words}" depth)   # the indentation
        endif()
        if(state STREQUAL "searching")
            if(text MATCHES "make, which runs$")
                set(state "at-command")
            endif()
        elseif(state STREQUAL "at-command")
            set(command "${words}")
            set(firstDepth ${depth})
            set(leader "${prefix}")
            set(state "in-command")
        elseif(NOT words STREQUAL "" AND depth GREATER firstDepth
               AND state MATCHES "^(in-command|in-variant)$")
            if(state STREQUAL "in-command")
                string(APPEND command " ${words}")
            else()
                string(APPEND variant " ${words}")
            endif()
        else()
            # Past the build line: the comment ends at a blank line, a line without its leader, or
            # the end of a Pascal block.
            if(words STREQUAL "" OR NOT prefix STREQUAL leader OR (leader STREQUAL "#" AND words MATCHES "}"))
                break()
            endif()
            if(NOT variant STREQUAL "")
                list(APPEND variants "${variant}")
                set(variant "")
            endif()
            if(depth EQUAL firstDepth AND words MATCHES "^make ")
                set(variant "${words}")
                set(state "in-variant")
            elseif(state STREQUAL "in-variant")
                break()   # the variants are one block
            else()
                set(state "in-prose")
            endif()
        endif()
    endforeach()
    if(NOT variant STREQUAL "")
        list(APPEND variants "${variant}")
    endif()
    set(${out} "${command}" PARENT_SCOPE)
    if(ARGC GREATER 2)
        set(${ARGV2} "${variants}" PARENT_SCOPE)
    endif()
endfunction()
