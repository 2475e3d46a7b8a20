# The environment of every Wine process of the project, sourced by tools/wine and tools/screenshot:
#   znt_wine_env PREFIX
znt_wine_env() {
    export WINEPREFIX=$1 WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko installers, no menu entries or file associations in the user's home, and no
    # sound drivers: nothing here plays sound, and the PulseAudio client would write into the home.
    export WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d;winepulse.drv=d;winealsa.drv=d'
    # Wine's GStreamer keeps its plugin cache in the prefix too, not in the user's ~/.cache.
    export GST_REGISTRY=${GST_REGISTRY:-$WINEPREFIX/gstreamer-registry.i686.bin}
}
