#!/usr/bin/env bash
# A manual page renders without a single warning, and names every command and option of the
# program's own --help and every further word given.
set -euo pipefail
hier="${BASH_SOURCE[0]%/*}"
[[ "$hier" == "${BASH_SOURCE[0]}" ]] && hier=.
source "$hier/werkzeuge.sh"
seite="$1" programm="$2"
shift 2
braucht man groff
arbeitsordner

meldungen="$(groff -man -Tutf8 -ww -z "$seite" 2>&1 >/dev/null)"
[[ -z "$meldungen" ]] || scheitern "groff warnt: $meldungen"
meldungen="$(MANWIDTH=80 man -l --warnings -E UTF-8 "$seite" 2>&1 >/dev/null)"
[[ -z "$meldungen" ]] || scheitern "man warnt: $meldungen"

MANWIDTH=80 man -l -E UTF-8 "$seite" 2>/dev/null >"$QVT_TMP/text"
status="$(sed -n '/^EXIT-STATUS/,/^[A-Z]/p' "$QVT_TMP/text" | grep -oE '^ {7}[0-9]+ ' |
    tr -d ' ' | paste -sd' ')"
# The statuses the program's --help names, else 0, 1 and 2.
erwartet="$("$programm" --help | sed -n 's/^Exit-Status: //p' | { grep -oE '(^|, )[0-9]+' || true; } |
    { grep -oE '[0-9]+' || true; } | paste -sd' ')"
[[ -n "$erwartet" ]] || erwartet="0 1 2"
[[ "$status" == "$erwartet" ]] || scheitern "EXIT-STATUS nennt nicht $erwartet: $status"
grep -q 'Quorvantel [0-9]' "$QVT_TMP/text" || scheitern "Version fehlt in der Fußzeile"

# Help lines of the form "  status   ..." or "  -C VERZEICHNIS   ...": their first word.
"$programm" --help | sed -n 's/^  \([-a-z][-a-zA-Z]*\).*/\1/p' >"$QVT_TMP/woerter"
[[ -s "$QVT_TMP/woerter" ]] || scheitern "keine Befehle oder Optionen in $programm --help"
printf '%s\n' "$@" >>"$QVT_TMP/woerter"
fehlend=()
while read -r wort; do
    grep -qE "(^|[^-a-z])${wort}([^-a-z]|$)" "$QVT_TMP/text" || fehlend+=("$wort")
done <"$QVT_TMP/woerter"
((${#fehlend[@]} == 0)) || scheitern "nicht in $(basename "$seite"): ${fehlend[*]}"
echo "$(basename "$seite"): $(wc -l <"$QVT_TMP/woerter") Befehle, Optionen und Wörter, keine Warnung"
