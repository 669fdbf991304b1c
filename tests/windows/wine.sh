#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, for ctest and the tests here: in a Wine
# prefix of its own (QVT_WINEPREFIX, by default one per user under the temp folder), made once
# and shared by parallel tests, without Wine's debug output, with the program's exit status.
set -euo pipefail

WINE="${QVT_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
export WINEPREFIX="${QVT_WINEPREFIX:-${TMPDIR:-/tmp}/quorvantel-wine-$(id -u)}"
export WINEDEBUG=-all
# A German Windows, as the pacts' desktops are: Wine takes de-DE from the locale, and rebuilds its
# regional settings whenever the locale changes, which would drop the short date set below.
export LC_ALL=de_DE.UTF-8
# No window of Wine's own (the crash dialog, the first run's notice).
export DISPLAY=
unset WAYLAND_DISPLAY

WINESERVER="${WINE%/*}/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER=wineserver

# Made: the prefix with the short date of a German Windows ("dd.MM.yyyy"; Wine's own German
# settings have "d.M.yyyy"), which the data files' dates follow.
GEMACHT="$WINEPREFIX/quorvantel-eingerichtet"
if [[ ! -f "$GEMACHT" ]]; then
    mkdir -p "$WINEPREFIX"
    # Parallel tests make it once: the others wait for the lock and find it made.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [[ ! -f "$GEMACHT" ]]; then
        "$WINE" wineboot --init >/dev/null 2>&1
        "$WINE" reg add 'HKCU\Control Panel\International' /v sShortDate /d dd.MM.yyyy /f \
            >/dev/null 2>&1
        "$WINESERVER" -w
        touch "$GEMACHT"
    fi
    exec 9>&-
fi
# Without any descriptor of the caller's: a process that outlives the program with a copy of
# the caller's pipes would make the caller (ctest) wait for it.
losgeloest() (
    for fd in /proc/self/fd/*; do
        fd="${fd##*/}"
        ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
    done
    exec "$@" </dev/null >/dev/null 2>&1
)

# One server for the prefix that outlives the single program by half a minute, with Wine's
# services started beside it (by a first program that does nothing): each program then starts
# in a tenth of a second, not half a second. A running server makes the new one end with 2.
exec 9>"$WINEPREFIX.lock"
flock 9
if losgeloest "$WINESERVER" -p30; then
    losgeloest "$WINE" cmd.exe /c exit || true
fi
exec 9>&-
exec "$WINE" "$@"
