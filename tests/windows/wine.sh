#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest and the tests here: in a Wine
# prefix of its own (QVT_WINEPREFIX, by default one per user under the temp folder), made once
# and shared by parallel tests, without Wine's debug output, with the program's exit status.
set -euo pipefail

WINE="${QVT_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
export WINEPREFIX="${QVT_WINEPREFIX:-${TMPDIR:-/tmp}/quorvantel-wine-$(id -u)}"
export WINEDEBUG=-all
# No window of Wine's own (the crash dialog, the first run's notice).
export DISPLAY=
unset WAYLAND_DISPLAY

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    # Parallel tests make it once: the others wait for the lock and find it made.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        "$WINE" wineboot --init >/dev/null 2>&1
        WINESERVER="${WINE%/*}/wineserver"
        [[ -x "$WINESERVER" ]] || WINESERVER=wineserver
        "$WINESERVER" -w
    fi
    exec 9>&-
fi
exec "$WINE" "$@"
