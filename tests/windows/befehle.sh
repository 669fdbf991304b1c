#!/usr/bin/env bash
# Every kind of qvt command on qvt.exe under Wine and on the Linux qvt, step by step on the same
# book: the same exit status, the same output, the same files byte for byte.
#   befehle.sh LINUX_QVT WINDOWS_QVT SKRIPT
set -uo pipefail
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/gemeinsam.sh"
SKRIPT="$3"

# Step name, then the command's arguments. Deposits and withdrawals are dated today.
SCHRITTE=(
    "kein-pakt|status"
    "abspielen|autobuchen ../skript.txt"
    "zweites-abspielen|autobuchen ../skript.txt"
    "status|status"
    "einzahlung|einzahlen Elvorn"
    "neuer-teilhaber|einzahlen Ysolde"
    "auszahlung|auszahlen Elvorn 12,34 --ja"
    "auszahlung-punkt|auszahlen Ysolde 3.5 --ja"
    "auszahlung-falsch|auszahlen Elvorn abc --ja"
    "auszahlung-unbekannt|auszahlen Niemand 1 --ja"
    "abschluss|monat-abschliessen --ja"
    "rueckgaengig|rueckgaengig --ja"
    "wiederherstellen|wiederherstellen --ja"
    "rueckgaengig-zwei|rueckgaengig --ja"
    "rueckgaengig-drei|rueckgaengig --ja"
    "wiederherstellen-zwei|wiederherstellen --ja"
    "abschluss-zwei|monat-abschliessen --ja"
    "status-danach|status"
    "verlauf|verlauf"
    "verlauf-csv|verlauf --csv"
    "verlauf-json|verlauf --json --von 200604"
    "buchungen|buchungen"
    "buchungen-monat|buchungen --monat 200604 --csv"
    "konto|konto Elvorn"
    "konto-json|konto Ysolde --json"
    "pruefen|pruefen"
    "journal|journal"
    "unbekannter-befehl|gibtsnicht"
    "hilfe|--help"
    "befehlshilfe|einzahlen --help"
)

mkdir -p "$ARBEIT/linux" "$ARBEIT/windows"
cp "$SKRIPT" "$ARBEIT/skript.txt"
tag="$(date +%F)"
for schritt in "${SCHRITTE[@]}"; do
    read -r -a argumente <<<"${schritt#*|}"
    beide "${schritt%%|*}" "${argumente[@]}"
done
# A deposit on either side of midnight would differ by its date, not by a fault.
if [[ "$(date +%F)" != "$tag" ]]; then
    echo "Mitternacht während des Vergleichs: übersprungen" >&2
    exit 77
fi
# A damaged file: both refuse the same way and the check names it.
printf 'kaputt\r\n' >>"$ARBEIT/linux/Elvorn.qvt"
printf 'kaputt\r\n' >>"$ARBEIT/windows/Elvorn.qvt"
beide "pruefen-beschaedigt" pruefen
beide "einzahlung-beschaedigt" einzahlen Elvorn
exit "$FEHLER"
