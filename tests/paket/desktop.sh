#!/usr/bin/env bash
# The menu entry: valid for desktop-file-validate, German, in Office;Finance, starting the
# window on the user's book folder.
set -euo pipefail
hier="${BASH_SOURCE[0]%/*}"
[[ "$hier" == "${BASH_SOURCE[0]}" ]] && hier=.
source "$hier/werkzeuge.sh"
eintrag="$1"
braucht desktop-file-validate

ausgabe="$(desktop-file-validate "$eintrag" 2>&1)" || scheitern "desktop-file-validate: $ausgabe"
[[ -z "$ausgabe" ]] || scheitern "desktop-file-validate meldet: $ausgabe"

wert() { sed -n "s/^$1=//p" "$eintrag"; }
[[ "$(wert Exec)" == "quorvantel --buchordner" ]] || scheitern "Exec: $(wert Exec)"
[[ "$(wert Icon)" == quorvantel ]] || scheitern "Icon: $(wert Icon)"
[[ "$(wert Categories)" == "Office;Finance;" ]] || scheitern "Categories: $(wert Categories)"
[[ "$(wert Terminal)" == false ]] || scheitern "Terminal: $(wert Terminal)"
[[ "$(wert Comment)" == *Teilhaber* ]] || scheitern "Comment nicht deutsch: $(wert Comment)"
echo "Menüeintrag in Ordnung"
