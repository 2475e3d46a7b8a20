# znt_idl(<idl> <out_dir>): header, GUID definitions and type library from one IDL file.
# widl (mingw-w64) on cross and MinGW builds, midl under MSVC.
function(znt_idl idl out_dir)
    get_filename_component(name ${idl} NAME_WE)
    set(h ${out_dir}/${name}.h)
    set(iid ${out_dir}/${name}_i.c)
    set(tlb ${out_dir}/${name}.tlb)
    if(MSVC)
        add_custom_command(OUTPUT ${h} ${iid} ${tlb}
            COMMAND midl /nologo /win32 /h ${h} /iid ${iid} /tlb ${tlb} ${idl}
            DEPENDS ${idl} VERBATIM)
    else()
        if(NOT ZNT_WIDL)
            find_program(ZNT_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
        endif()
        set(widl_includes)
        foreach(dir /usr/include/wine/wine/windows /usr/include/wine/windows)
            if(EXISTS ${dir}/oaidl.idl)
                list(APPEND widl_includes -I${dir})
            endif()
        endforeach()
        set(widl_libs)
        foreach(dir /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows)
            if(EXISTS ${dir}/stdole2.tlb)
                list(APPEND widl_libs -L${dir})
            endif()
        endforeach()
        set(widl ${ZNT_WIDL} -m32 --win32 ${widl_includes} ${widl_libs})
        # Given by its bare name, so that the shipped files do not carry the build machine's path.
        get_filename_component(idl_dir ${idl} DIRECTORY)
        get_filename_component(idl_name ${idl} NAME)
        add_custom_command(OUTPUT ${h} ${iid} ${tlb}
            COMMAND ${widl} -h -o ${h} ${idl_name}
            COMMAND ${widl} -u -o ${iid} ${idl_name}
            COMMAND ${widl} -t -o ${tlb} ${idl_name}
            WORKING_DIRECTORY ${idl_dir}
            DEPENDS ${idl} VERBATIM)
    endif()
    set_source_files_properties(${h} ${iid} ${tlb} PROPERTIES GENERATED TRUE)
    set(${name}_HEADER ${h} PARENT_SCOPE)
    set(${name}_IID ${iid} PARENT_SCOPE)
    set(${name}_TLB ${tlb} PARENT_SCOPE)
endfunction()
