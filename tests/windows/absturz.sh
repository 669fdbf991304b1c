#!/usr/bin/env bash
# qvt.exe under Wine killed in the middle of a replay, at points spread over the run and among
# the renames at its end: the next qvt.exe that writes finds the book wholly before the replay
# (no data file) or wholly after it (the Linux qvt's files, byte for byte).
#   absturz.sh LINUX_QVT WINDOWS_QVT GENERATOR
set -uo pipefail
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/gemeinsam.sh"
GENERATOR="$3"

ms() { echo $(($(date +%s%N) / 1000000)); }
datendatei() { compgen -G "$1/*.qvt" >/dev/null; }

"$GENERATOR" 10 20 "$ARBEIT/skript.txt" >/dev/null || fehler "Generator"
mkdir -p "$ARBEIT/linux" "$ARBEIT/probe"
lauf linux "$ARBEIT/linux" autobuchen ../skript.txt
beginn="$(ms)"
lauf windows "$ARBEIT/probe" autobuchen ../skript.txt
dauer=$(($(ms) - beginn))

vorher=0 nachher=0
for k in $(seq 0 11); do
    buch="$ARBEIT/buch$k"
    mkdir -p "$buch"
    (cd "$buch" && exec "$QVT_WINE" "$QVT_EXE" autobuchen ../skript.txt </dev/null >/dev/null 2>&1) &
    pid=$!
    if ((k < 6)); then
        # Spread over the whole run, Wine's start included.
        sleep "$(awk -v d="$dauer" -v k="$k" 'BEGIN { printf "%.3f", d * (k + 1) / 6 / 1000 }')"
    else
        # Among the renames at the end: once the first data file is there.
        while kill -0 "$pid" 2>/dev/null && ! datendatei "$buch"; do sleep 0.002; done
        sleep "0.0$((k - 6))"
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # The next start clears what the kill left; answered No, the start is all it does.
    lauf windows "$buch" pakt-anlegen
    [[ "$(cat "$buch.lauf/status")" == 3 ]] ||
        fehler "Tötung $k: der nächste Start endete mit $(cat "$buch.lauf/status"): $(cat "$buch.lauf/err")"
    if [[ -f "$buch/A_Quorvantel.qvt" ]]; then
        nachher=$((nachher + 1))
        diff -r --exclude=.quorvantel "$ARBEIT/linux" "$buch" >/dev/null ||
            fehler "Tötung $k: das Buch ist weder vor noch nach dem Abspielen"
    else
        vorher=$((vorher + 1))
        datendatei "$buch" && fehler "Tötung $k: Dateien ohne Pakt: $(ls "$buch")"
    fi
done
echo "Abspielen unter Wine: $dauer ms; 12 Tötungen: $vorher davor, $nachher danach"
exit "$FEHLER"
