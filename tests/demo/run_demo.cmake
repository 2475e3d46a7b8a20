# For the scripts that run the demo program: run_demo(<stem> <arguments>...) runs ${run} with the
# arguments, sets rc, out and err in the caller, and fails when a line ends in CR LF. What it
# printed goes through <stem>.out and <stem>.err, read as bytes for that check: CMake takes the CR
# out of each CR LF in what it reads as text.
function(run_demo stem)
    execute_process(COMMAND ${run} ${ARGN} RESULT_VARIABLE code OUTPUT_FILE ${stem}.out ERROR_FILE ${stem}.err)
    file(READ ${stem}.out text)
    file(READ ${stem}.err errors)
    file(READ ${stem}.out bytes HEX)
    file(READ ${stem}.err errorBytes HEX)
    if("${bytes}${errorBytes}" MATCHES "^(..)*0d")
        message(FATAL_ERROR "a line ends in CR LF:\n${text}${errors}")
    endif()
    set(rc ${code} PARENT_SCOPE)
    set(out "${text}" PARENT_SCOPE)
    set(err "${errors}" PARENT_SCOPE)
endfunction()
