# The environment of every Wine process of the project, sourced by tools/wine and tools/screenshot:
#   znt_wine_env PREFIX [win32|win64]
znt_wine_env() {
    export WINEPREFIX=$1 WINEARCH=${2:-win32} WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko installers, no menu entries or file associations in the user's home, and no
    # sound drivers: nothing here plays sound, and the PulseAudio client would write into the home.
    export WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d;winepulse.drv=d;winealsa.drv=d'
    # Wine's GStreamer keeps its plugin cache in the prefix too, not in the user's ~/.cache: under
    # the cache folder it names after the bitness of the process (registry.i686.bin, ...x86_64.bin),
    # since 32- and 64-bit processes of one prefix cannot share one.
    export XDG_CACHE_HOME=$WINEPREFIX/cache
    # Wine spells Unix file names and the command line in the locale's character set: without a UTF-8
    # one (no LANG, as in a fresh root) a name outside ASCII cannot be made or passed. The same locale
    # on every machine also fixes Wine's ANSI code page (1252), which the tests rely on. C.UTF-8 is
    # in every Debian glibc.
    export LC_ALL=C.UTF-8
    unset LANGUAGE
}
