# znt_idl(<idl> <out_dir>): header, GUID definitions and type library from one IDL file.
# widl (mingw-w64) on cross and MinGW builds, midl under MSVC.
# The type library is written for the build's bitness: a LONG_PTR parameter is I4 in the 32-bit one,
# I8 in the 64-bit one, and the library's system kind is SYS_WIN32 or SYS_WIN64.
function(znt_idl idl out_dir)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(widl_env win64)
        set(widl_bits -m64)
        set(stdole_dirs /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows)
    else()
        set(widl_env win32)
        set(widl_bits -m32)
        set(stdole_dirs /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/wine/i386-windows)
    endif()
    get_filename_component(name ${idl} NAME_WE)
    set(h ${out_dir}/${name}.h)
    set(iid ${out_dir}/${name}_i.c)
    set(tlb ${out_dir}/${name}.tlb)
    if(MSVC)
        add_custom_command(OUTPUT ${h} ${iid} ${tlb}
            COMMAND midl /nologo /${widl_env} /h ${h} /iid ${iid} /tlb ${tlb} ${idl}
            DEPENDS ${idl} VERBATIM)
    else()
        if(NOT ZNT_WIDL)
            find_program(ZNT_WIDL NAMES i686-w64-mingw32-widl x86_64-w64-mingw32-widl widl REQUIRED)
        endif()
        set(widl_includes)
        foreach(dir /usr/include/wine/wine/windows /usr/include/wine/windows)
            if(EXISTS ${dir}/oaidl.idl)
                list(APPEND widl_includes -I${dir})
            endif()
        endforeach()
        set(widl_libs)
        foreach(dir IN LISTS stdole_dirs)
            if(EXISTS ${dir}/stdole2.tlb)
                list(APPEND widl_libs -L${dir})
            endif()
        endforeach()
        set(widl ${ZNT_WIDL} ${widl_bits} --${widl_env} ${widl_includes} ${widl_libs})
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
