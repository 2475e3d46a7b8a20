# Script mode: the README's hand declaration of the information interfaces (Delphi / Free Pascal)
# against the IDL: the same IIDs, the same members in the same order (a propget as get_<name>), and,
# when a Free Pascal compiler is given, a unit that compiles in Delphi mode.
#   cmake -DREADME=<README.md> -DIDL=<zntcallback.idl> -DWORK_DIR=<folder> [-DFPC=<fpc>] -P ...
cmake_minimum_required(VERSION 3.20)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "README declarations: ${text}")
endfunction()

file(READ ${README} readme)
string(REGEX MATCH "\n(  IZNXCommon1 = interface\\(IDispatch\\)\n.*\n  end;\n\n  IZNXCommon = interface\\(IZNXCommon1\\)\n[^`]*\n  end;\n)"
       found "${readme}")
if(NOT found)
    fail("no declaration of IZNXCommon1 and IZNXCommon in ${README}")
endif()
set(declaration "${CMAKE_MATCH_1}")
file(READ ${IDL} idl)

foreach(interface IZNXCommon1 IZNXCommon)
    # The interface's block in the IDL: its uuid, then its members up to the closing brace.
    string(REGEX MATCH "uuid\\(([0-9A-F-]+)\\)[^]]*\\]\ninterface ${interface} : [A-Za-z0-9]+\n{([^}]*)}" block "${idl}")
    if(NOT block)
        fail("no interface ${interface} in ${IDL}")
    endif()
    set(iid ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "\\[(propget, )?id\\([0-9]+\\)[^]]*\\]\n +HRESULT [A-Za-z]+" members "${CMAKE_MATCH_2}")
    set(expected)
    foreach(member IN LISTS members)
        string(REGEX MATCH "HRESULT ([A-Za-z]+)$" name "${member}")
        set(name ${CMAKE_MATCH_1})
        if(member MATCHES "^\\[propget")
            set(name get_${name})
        endif()
        list(APPEND expected ${name})
    endforeach()

    string(REGEX MATCH "  ${interface} = interface\\([A-Za-z0-9]+\\)\n +\\['{([0-9A-F-]+)}'\\]\n([^e]|e[^n]|en[^d])*\n  end;"
           part "${declaration}")
    if(NOT part OR NOT CMAKE_MATCH_1 STREQUAL iid)
        fail("${interface}: the README's IID is not the IDL's {${iid}}")
    endif()
    string(REGEX MATCHALL "function [A-Za-z_]+" functions "${part}")
    list(TRANSFORM functions REPLACE "^function " "")
    if(NOT functions STREQUAL expected)
        fail("${interface}: the README declares [${functions}], the IDL has [${expected}]")
    endif()
endforeach()

if(FPC)
    set(unit ${WORK_DIR}/ZNXCommonDeclaration.pas)
    file(WRITE ${unit} "unit ZNXCommonDeclaration;\n{\$mode delphi}\ninterface\ntype\n${declaration}implementation\nend.\n")
    execute_process(COMMAND ${FPC} -Mdelphi -FE${WORK_DIR} ${unit} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        fail("the declaration does not compile:\n${out}")
    endif()
endif()
