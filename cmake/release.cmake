# The release package (target znt_package, run by tools/package): build/release/ZNTCalBk2-<version>.zip
# with the module, the type library, the generated C/C++ files, the fixed identifiers' and the lambda
# callback headers, the demo, the README, the sample clients' sources, the help page when the build
# makes one, the install note and SHA256SUMS. ZNT_PACKAGE_ARGS is the script's input, which the
# package test gives it too.
set(ZNT_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(ZNT_PACKAGE_ARGS
    -DVERSION=${PROJECT_VERSION}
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
if(TARGET znt_help_page)
    list(APPEND ZNT_PACKAGE_ARGS "-DHELP_PAGE=$<TARGET_FILE_DIR:ZNTCalBk2>/Filters/ZANTVideoCallbackFilter(2.0).htm")
    list(APPEND znt_package_depends znt_help_page)
endif()
add_custom_target(znt_package
    COMMAND ${CMAKE_COMMAND} ${ZNT_PACKAGE_ARGS} -DOUT_DIR=${ZNT_RELEASE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/package.cmake
    VERBATIM)
add_dependencies(znt_package ${znt_package_depends})

# The Windows Installer package beside the zip (target znt_msi, run by tools/package when msitools is
# there): the zip's staged files, and the registry rows the module's registration writes in a Wine
# prefix of its own (tools/make-msi).
find_program(ZNT_WIXL wixl)
find_program(ZNT_MSIBUILD msibuild)
find_package(Python3 COMPONENTS Interpreter)
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND ZNT_WIXL AND ZNT_MSIBUILD AND Python3_Interpreter_FOUND)
    set(ZNT_MSI_BUILDABLE TRUE)
    add_custom_target(znt_msi
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-msi
                --stage ${ZNT_RELEASE_DIR}/ZNTCalBk2-${PROJECT_VERSION} --version ${PROJECT_VERSION}
                --out ${ZNT_RELEASE_DIR}/ZNTCalBk2-${PROJECT_VERSION}.msi --work ${CMAKE_BINARY_DIR}/msi
        VERBATIM)
    add_dependencies(znt_msi znt_package)
else()
    message(STATUS "msitools (wixl, msibuild) or Python 3 not found: no Windows Installer package")
endif()
