# Script mode: the README's version row and package names carry the project's version (-DVERSION,
# -DREADME), since the README is written by hand.
cmake_minimum_required(VERSION 3.20)

file(READ ${README} text)
string(REGEX MATCHALL "\\| Version \\| [^|]* \\|" rows "${text}")
if(NOT rows STREQUAL "| Version | ${VERSION} |")
    message(FATAL_ERROR "README: the version rows [${rows}] should be the one \"| Version | ${VERSION} |\"")
endif()
string(REGEX MATCHALL "ZNTCalBk2-[0-9][0-9.]*[0-9]\\.zip" names "${text}")
if(NOT names)
    message(FATAL_ERROR "README names no package ZNTCalBk2-<version>.zip")
endif()
foreach(name IN LISTS names)
    if(NOT name STREQUAL "ZNTCalBk2-${VERSION}.zip")
        message(FATAL_ERROR "README names ${name}; the package is ZNTCalBk2-${VERSION}.zip")
    endif()
endforeach()
