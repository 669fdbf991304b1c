#!/usr/bin/env bash
# The bash completion of qvt: loaded it names its function, and it offers commands, options,
# folders and the book's partners where qvt takes them.
set -euo pipefail
hier="${BASH_SOURCE[0]%/*}"
[[ "$hier" == "${BASH_SOURCE[0]}" ]] && hier=.
source "$hier/werkzeuge.sh"
datei="$(readlink -f "$1")" programmordner="$(readlink -f "$2")"
arbeitsordner

PATH="$programmordner:$PATH"
export HOME="$QVT_TMP/heim"
unset QUORVANTEL_BUCH
buch="$QVT_TMP/buch"
mkdir -p "$HOME/Quorvantel" "$buch/unter" "$QVT_TMP/anderes"
for name in A_Quorvantel A_Kassendaten200603 A_Kassendaten200604 A_Anwaltshonorare200603 Elvorn \
    Ruun "Anna Berg" -Lena; do
    : >"$buch/$name.qvt"
done
: >"$HOME/Quorvantel/Tamberlind.qvt"
: >"$QVT_TMP/anderes/Yselde.qvt"
: >"$buch/skript.txt"

source "$datei"
geladen="$(complete -p qvt)"
[[ "$geladen" == "complete -F _qvt qvt" ]] || scheitern "complete -p qvt: $geladen"

# The candidates for the words of a command line, the last one being completed, one a line.
kandidaten() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _qvt qvt "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

befehle="$(qvt --help | sed -n '/^Befehle:/,/^$/s/^  \([a-z][-a-z]*\).*/\1/p' | sort)"
[[ -n "$befehle" ]] || scheitern "keine Befehle in qvt --help"
fehler=0
# words completed | expected candidates, separated by ";"
while IFS='|' read -r woerter erwartet; do
    [[ -z "$woerter" ]] && continue
    read -ra w <<<"$woerter"
    ((${#w[@]} > 0)) && [[ "$woerter" == *" " ]] && w+=("")
    [[ "$woerter" == "qvt" ]] && w+=("")
    erwartet="${erwartet//@BEFEHLE@/$(paste -sd';' <<<"$befehle")}"
    erwartet="$(tr ';' '\n' <<<"$erwartet" | sed '/^$/d' | sort)"
    ist="$(cd "$QVT_TMP" && QUORVANTEL_BUCH="${umwelt-}" kandidaten "${w[@]}")"
    if [[ "$ist" != "$erwartet" ]]; then
        echo "FALSCH: \"$woerter\": erwartet [$(paste -sd' ' <<<"$erwartet")]," \
            "bekommen [$(paste -sd' ' <<<"$ist")]" >&2
        fehler=1
    fi
done <<EOF_FAELLE
qvt ein|einzahlen
qvt|@BEFEHLE@
qvt mon|monat-abschliessen
qvt -|-C;--buchordner;--ja;--help;--version;--
qvt --b|--buchordner
qvt -C $buch |@BEFEHLE@
qvt -C $buch ein|einzahlen
qvt -C $buch einzahlen |Anna\ Berg;Elvorn;Ruun
qvt -C $buch einzahlen E|Elvorn
qvt -C $buch einzahlen -- |-Lena;Anna\ Berg;Elvorn;Ruun
qvt -C $buch auszahlen R|Ruun
qvt -C $buch auszahlen Ruun |
qvt -C $buch auszahlen -|--ja;--help;--
qvt -C $buch status -|--help;--
qvt -C $buch status |
qvt --buchordner einzahlen |Tamberlind
qvt einzahlen |
qvt -C buch/u|buch/unter
qvt -C buch autobuchen buch/s|buch/skript.txt
qvt verlauf --|--von;--bis;--csv;--json;--windows-1252;--help;--
qvt -C $buch buchungen --teilhaber |-Lena;Anna\ Berg;Elvorn;Ruun
qvt -C $buch buchungen --teilhaber E|Elvorn
qvt -C $buch buchungen --teilhaber Elvorn --m|--monat
qvt -C $buch buchungen --monat |200603;200604
qvt -C $buch verlauf --csv --von 200603 --bis 2006|200603;200604
qvt -C $buch konto --csv |Anna\ Berg;Elvorn;Ruun
qvt -C $buch konto --json R|Ruun
qvt -C $buch konto Ruun --w|--windows-1252
qvt protokoll --letzte |
qvt protokoll --letzte 3 -|--letzte;--help;--
qvt --buchordner buchungen --teilhaber |Tamberlind
EOF_FAELLE

# Every option that "qvt BEFEHL --help" names is offered after the command, and nothing else
# but --help and --. A call of another tool quoted in the help ("ledger --pedantic") names none.
for befehl in $befehle; do
    erwartet="$( (qvt "$befehl" --help | sed 's/"[^"]*"//g' | grep -oE -- '(^|[^-[:alnum:]])--[a-z0-9][-a-z0-9]*' |
        grep -oE -- '--[-a-z0-9]+'; printf '%s\n' --help --) | sort -u)"
    ist="$(cd "$QVT_TMP" && kandidaten qvt -C "$buch" "$befehl" -)"
    if [[ "$ist" != "$erwartet" ]]; then
        echo "FALSCH: Optionen von $befehl: erwartet [$(paste -sd' ' <<<"$erwartet")]," \
            "bekommen [$(paste -sd' ' <<<"$ist")]" >&2
        fehler=1
    fi
done

# The book QUORVANTEL_BUCH names, unless -C says otherwise.
umwelt="$QVT_TMP/anderes"
[[ "$(cd "$QVT_TMP" && QUORVANTEL_BUCH="$umwelt" kandidaten qvt einzahlen "")" == Yselde ]] ||
    { echo "FALSCH: QUORVANTEL_BUCH nicht beachtet" >&2; fehler=1; }
ist="$(cd "$QVT_TMP" && QUORVANTEL_BUCH="$umwelt" kandidaten qvt -C "$buch" einzahlen R)"
[[ "$ist" == Ruun ]] ||
    { echo "FALSCH: -C nicht vor QUORVANTEL_BUCH" >&2; fehler=1; }
((fehler == 0)) || scheitern "Vervollständigung"
echo "Vervollständigung von qvt in Ordnung"
