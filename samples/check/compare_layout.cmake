# Holds the C# interop declarations against the type library: every block that the reflection
# program prints for a C# declaration (GUID, members in table order, parameter counts, DISPIDs; the
# enumeration's constants) must be, line for line, a block that the type library's dump prints.
#   cmake -DDECLARED=<mono|program> -DLIBRARY=<emulator|tool|module, |-separated> -P compare_layout.cmake
foreach(side DECLARED LIBRARY)
    string(REPLACE "|" ";" run "${${side}}")
    execute_process(COMMAND ${run} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR text STREQUAL "")
        message(FATAL_ERROR "${run}: exit code ${rc}\n${text}${err}")
    endif()
    string(REPLACE "\r" "" text "${text}")
    set(${side}_text "\n${text}")
endforeach()

# Blocks end at an empty line; ";" does not occur in either text.
string(REPLACE "\n\n" ";" blocks "${DECLARED_text}")
foreach(block IN LISTS blocks)
    string(STRIP "${block}" block)
    if(block STREQUAL "")
        continue()
    endif()
    string(FIND "${LIBRARY_text}" "\n${block}\n\n" at)
    if(at LESS 0)
        string(REGEX MATCH "^[^\n]*" head "${block}")
        message(FATAL_ERROR "the C# declaration differs from the type library:\n${block}\n\n"
                            "the type library (look for '${head}' by name):\n${LIBRARY_text}")
    endif()
endforeach()
# What a .NET program needs must be declared (and so compared) at all.
foreach(needed "enum VdCalBkErrConstants" "interface IZNTUserCallback " "interface IZNTCallback "
               "interface IZNXCommon " "coclass ZNTCallback ")
    string(FIND "${DECLARED_text}" "\n${needed}" at)
    if(at LESS 0)
        message(FATAL_ERROR "no C# declaration '${needed}':\n${DECLARED_text}")
    endif()
endforeach()
message(STATUS "the C# declarations match the type library")
