# znt_clang_mingw_flags TRIPLE: the flags, one a line, that let clang compile for a mingw-w64 target
# over the mingw-w64 GCC's own C++ library (the posix variant, whose threads std::thread needs).
# Sourced by tools/lint; cmake/clang-mingw.cmake asks the same compiler the same way.
znt_clang_mingw_flags() {
    local triple=$1 gxx=$1-g++-posix
    command -v "$gxx" >/dev/null || { echo "no $gxx (run tools/bootstrap)" >&2; return 1; }
    echo "--target=$triple"
    echo | "$gxx" -xc++ -E -v - 2>&1 | sed -n '/#include <...>/,/End of/p' | sed -n 's|^ *\(.*/c++.*\)$|\1|p' |
        while read -r dir; do echo "-isystem"; readlink -f "$dir"; done
}
