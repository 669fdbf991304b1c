#!/usr/bin/env bash
# A corpus of replays with qvt.exe under Wine and with the Linux qvt: the test fixtures' scripts
# and generated histories up to 30 years of 50 partners give the same files byte for byte. The
# times of the longest replay are printed side by side (Wine's file system is slower).
#   korpus.sh LINUX_QVT WINDOWS_QVT GENERATOR SKRIPTORDNER
set -uo pipefail
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/gemeinsam.sh"
GENERATOR="$3"
SKRIPTE="$4"

ms() { echo $(($(date +%s%N) / 1000000)); }

# abspielen NAME SKRIPT: the script replayed in fresh books on both sides.
abspielen() {
    local name="$1" skript="$2" ordner="$ARBEIT/$1"
    mkdir -p "$ordner/linux" "$ordner/windows"
    local beginn mitte ende
    beginn="$(ms)"
    lauf linux "$ordner/linux" autobuchen "$skript"
    mitte="$(ms)"
    lauf windows "$ordner/windows" autobuchen "$skript"
    ende="$(ms)"
    vergleiche "$name" "$ordner/linux" "$ordner/windows"
    echo "$name: Linux $((mitte - beginn)) ms, Windows (Wine) $((ende - mitte)) ms," \
        "$(ls "$ordner/linux" | wc -l) Dateien"
    rm -rf "$ordner"
}

for fall in "$SKRIPTE"/*/; do
    fall="${fall%/}"
    abspielen "skript-${fall##*/}" "$fall/skript.txt"
done
for groesse in "1 10" "10 20" "30 50"; do
    read -r jahre teilhaber <<<"$groesse"
    skript="$ARBEIT/geschichte-${jahre}x$teilhaber.txt"
    "$GENERATOR" "$jahre" "$teilhaber" "$skript" >/dev/null || fehler "Generator $groesse"
    abspielen "geschichte-${jahre}-jahre-${teilhaber}-teilhaber" "$skript"
done
exit "$FEHLER"
