#!/usr/bin/env bash
# One program per book on Windows too: while a qvt.exe replays a long history, a second qvt.exe
# that would write is refused and touches nothing, a reader still reads, and the book ends as
# the Linux qvt writes it.
#   sperre.sh LINUX_QVT WINDOWS_QVT GENERATOR
set -uo pipefail
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/gemeinsam.sh"
GENERATOR="$3"
BESETZT="Fehler: Das Buchungsverzeichnis wird bereits von einem anderen Quorvantel-Programm benutzt."

"$GENERATOR" 30 50 "$ARBEIT/skript.txt" >/dev/null || fehler "Generator"
mkdir -p "$ARBEIT/linux" "$ARBEIT/windows" "$ARBEIT/zweiter"
lauf linux "$ARBEIT/linux" autobuchen ../skript.txt

# One round: the first replays, the second asks until it is refused. The second may take the
# book before the first has started; the first is then refused, as it must be, and the round
# begins again in an empty folder.
runde() {
    rm -rf "$ARBEIT/windows" && mkdir -p "$ARBEIT/windows"
    (cd "$ARBEIT/windows" && exec "$QVT_WINE" "$QVT_EXE" autobuchen ../skript.txt \
        </dev/null >"$ARBEIT/erster.aus" 2>"$ARBEIT/erster.err") &
    erster=$!
    # The second program asks until the first holds the book; before that, an undo finds
    # nothing to undo and writes nothing.
    abgelehnt=0
    while kill -0 "$erster" 2>/dev/null; do
        lauf windows "$ARBEIT/zweiter" -C "$ARBEIT/windows" rueckgaengig --ja
        if [[ "$(tr -d '\r' <"$ARBEIT/zweiter.lauf/err")" == "$BESETZT" ]]; then
            abgelehnt=1
            [[ "$(cat "$ARBEIT/zweiter.lauf/status")" == 1 ]] ||
                fehler "abgelehnt mit Exit-Status $(cat "$ARBEIT/zweiter.lauf/status") statt 1"
            [[ -s "$ARBEIT/zweiter.lauf/aus" ]] && fehler "Ausgabe des abgelehnten Programms"
            lauf windows "$ARBEIT/zweiter" -C "$ARBEIT/windows" einzahlen Teilhaber01
            [[ "$(tr -d '\r' <"$ARBEIT/zweiter.lauf/err")" == "$BESETZT" ]] ||
                fehler "eine Einzahlung neben dem Abspielen: $(cat "$ARBEIT/zweiter.lauf/err")"
            break
        fi
    done
    wait "$erster"
    local status=$?
    if ((status == 1)) && [[ "$(tr -d '\r' <"$ARBEIT/erster.err")" == "$BESETZT" ]]; then
        return 2 # the second came first
    fi
    ((status == 0)) || fehler "das erste qvt.exe endete mit $status"
    return 0
}
for versuch in 1 2 3 4 5; do
    runde && break
    ((versuch < 5)) || fehler "fünfmal kam das zweite qvt.exe dem ersten zuvor"
done
((abgelehnt)) || fehler "kein zweites qvt.exe wurde abgelehnt, solange das erste spielte"
vergleiche_dateien "nach dem Abspielen" "$ARBEIT/linux" "$ARBEIT/windows"
# Free again once the first has ended.
beide "danach-frei" einzahlen Teilhaber01
exit "$FEHLER"
