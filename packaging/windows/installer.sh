#!/usr/bin/env bash
# Builds the Windows installer from a cross build: its qvt.exe (stripped), the manual rendered as
# text after a preface for Windows, the licence and the console script, versioned as the CMake
# project in BUILD_DIR.
#   packaging/windows/installer.sh BUILD_DIR OUT.exe
# Exit 77 when makensis is missing (Debian package nsis).
set -euo pipefail
hier="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
quelle="$(cd "$hier/../.." && pwd)"

fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}

(($# == 2)) || fehler "Aufruf: $0 BAUVERZEICHNIS AUSGABE.exe"
bau="$1" ausgabe="$2"
command -v makensis >/dev/null || {
    echo "makensis fehlt (Debian-Paket nsis)" >&2
    exit 77
}
command -v groff >/dev/null || fehler "groff fehlt (Debian-Paket groff-base)"
[[ -f "$bau/qvt.exe" ]] || fehler "$bau/qvt.exe fehlt: zuerst den Windows-Bau bauen"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$bau/CMakeCache.txt" 2>/dev/null)"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fehler "keine Version X.Y.Z in $bau/CMakeCache.txt (CMAKE_PROJECT_VERSION)"

stufe="$(mktemp -d "${TMPDIR:-/tmp}/qvt-installer-XXXXXX")"
trap 'rm -rf "$stufe"' EXIT

# For Windows' editors and cmd: CR LF; the manual as UTF-8 with a byte order mark, which
# Notepad needs on older Windows to read it as UTF-8.
crlf() { sed 's/\r$//; s/$/\r/'; }
# A preface says what differs on Windows.
{
    printf '\xef\xbb\xbf'
    sed "s/@VERSION@/$version/g" "$hier/handbuch-vorwort.txt" | crlf
    sed "s/@PROJECT_VERSION@/$version/g" "$quelle/docs/man/qvt.1" |
        groff -man -Tutf8 -P-cbou -ww | crlf
} >"$stufe/qvt-Handbuch.txt"
crlf <"$quelle/LICENSE" >"$stufe/Lizenz.txt"
crlf <"$hier/qvt-konsole.cmd" >"$stufe/qvt-konsole.cmd"

# The cross build keeps its debug information; the installed program needs none.
strip=x86_64-w64-mingw32-strip
if command -v "$strip" >/dev/null; then
    "$strip" -o "$stufe/qvt.exe" "$bau/qvt.exe"
else
    cp "$bau/qvt.exe" "$stufe/qvt.exe"
fi

ausgabe="$(cd "$(dirname "$ausgabe")" && pwd)/$(basename "$ausgabe")"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTUFE="$stufe" -DAUSGABE="$ausgabe" \
    "$hier/quorvantel.nsi"
echo "$ausgabe: Quorvantel $version"
