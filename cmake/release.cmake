# The release package (target znt_package, run by tools/package): build/release/ZNTCalBk2-<version>.zip
# with the module, the type library, the demo and the help page when the build makes one, in the
# folder of the build's bitness (x86/ or x64/), those of the other bitness's build beside them when
# ZNT_X64_BUILD or ZNT_X86_BUILD names it (tools/build does), the generated C/C++ files, the fixed
# identifiers' and the lambda callback headers, the README, the sample clients' sources, the install
# note and SHA256SUMS. ZNT_PACKAGE_ARGS is the script's input, which the package test gives it too.
set(ZNT_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(ZNT_PACKAGE_ARGS
    -DVERSION=${PROJECT_VERSION}
    -DARCH=${ZNT_ARCH}
    -DDLL=$<TARGET_FILE:ZNTCalBk2>
    -DDEMO=$<TARGET_FILE:zntdemo>
    -DTLB=${zntcallback_TLB}
    -DHEADER=${zntcallback_HEADER}
    -DIID=${zntcallback_IID}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DNOTE=${CMAKE_SOURCE_DIR}/server/install.txt.in)
# GNU strip (MinGW); MSVC keeps its debug information in a .pdb beside the module already.
if(CMAKE_STRIP AND NOT MSVC)
    list(APPEND ZNT_PACKAGE_ARGS -DSTRIP=${CMAKE_STRIP})
endif()
set(znt_package_depends ZNTCalBk2 zntdemo znt_idl)
# The help page sits beside the module, where the help lookup finds it.
set(znt_help_page_name "Filters/ZANTVideoCallbackFilter(2.0).htm")
if(TARGET znt_help_page)
    list(APPEND ZNT_PACKAGE_ARGS "-DHELP_PAGE=$<TARGET_FILE_DIR:ZNTCalBk2>/${znt_help_page_name}")
    list(APPEND znt_package_depends znt_help_page)
endif()
# The other bitness's build, made by the same tree and toolchain family: its files where it puts them.
if(ZNT_ARCH STREQUAL "x86" AND ZNT_X64_BUILD)
    set(znt_other_arch x64)
    set(znt_other_build ${ZNT_X64_BUILD})
    set(znt_other_triplet x86_64-w64-mingw32)
elseif(ZNT_ARCH STREQUAL "x64" AND ZNT_X86_BUILD)
    set(znt_other_arch x86)
    set(znt_other_build ${ZNT_X86_BUILD})
    set(znt_other_triplet i686-w64-mingw32)
endif()
if(znt_other_arch)
    list(APPEND ZNT_PACKAGE_ARGS -DOTHER_ARCH=${znt_other_arch}
         -DOTHER_DLL=${znt_other_build}/server/ZNTCalBk2.dll -DOTHER_DEMO=${znt_other_build}/server/zntdemo.exe
         -DOTHER_TLB=${znt_other_build}/generated/zntcallback.tlb)
    if(TARGET znt_help_page)
        list(APPEND ZNT_PACKAGE_ARGS "-DOTHER_HELP_PAGE=${znt_other_build}/server/${znt_help_page_name}")
    endif()
    if(CMAKE_STRIP AND NOT MSVC)
        find_program(ZNT_OTHER_STRIP ${znt_other_triplet}-strip)
        if(ZNT_OTHER_STRIP)
            list(APPEND ZNT_PACKAGE_ARGS -DOTHER_STRIP=${ZNT_OTHER_STRIP})
        endif()
    endif()
endif()
add_custom_target(znt_package
    COMMAND ${CMAKE_COMMAND} ${ZNT_PACKAGE_ARGS} -DOUT_DIR=${ZNT_RELEASE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/package.cmake
    VERBATIM)
add_dependencies(znt_package ${znt_package_depends})

# The Windows Installer packages beside the zip (target znt_msi, run by tools/package when msitools is
# there; in the 32-bit build): the x86 package with the 32-bit module and, when the stage holds both
# modules, the x64 package with both, from the zip's staged files and the registry rows each module's
# registration writes in a Wine prefix of its bitness (tools/make-msi). ZNT_MSI_BUILDABLE: the tools
# are there, in either build (the installer's test runs in both).
find_program(ZNT_WIXL wixl)
find_program(ZNT_MSIBUILD msibuild)
find_package(Python3 COMPONENTS Interpreter)
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND ZNT_WIXL AND ZNT_MSIBUILD AND Python3_Interpreter_FOUND)
    set(ZNT_MSI_BUILDABLE TRUE)
else()
    message(STATUS "msitools (wixl, msibuild) or Python 3 not found: no Windows Installer package")
endif()
if(ZNT_MSI_BUILDABLE AND ZNT_ARCH STREQUAL "x86")
    set(znt_msi_stage ${ZNT_RELEASE_DIR}/ZNTCalBk2-${PROJECT_VERSION})
    set(znt_msi_x64)
    if(znt_other_arch STREQUAL "x64")
        set(znt_msi_x64
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-msi --package x64
                    --stage ${znt_msi_stage} --version ${PROJECT_VERSION}
                    --out ${ZNT_RELEASE_DIR}/ZNTCalBk2-${PROJECT_VERSION}-x64.msi --work ${CMAKE_BINARY_DIR}/msi)
    endif()
    add_custom_target(znt_msi
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-msi
                --stage ${znt_msi_stage} --version ${PROJECT_VERSION}
                --out ${ZNT_RELEASE_DIR}/ZNTCalBk2-${PROJECT_VERSION}.msi --work ${CMAKE_BINARY_DIR}/msi
        ${znt_msi_x64}
        VERBATIM)
    add_dependencies(znt_msi znt_package)
endif()
