# Shared by the Windows comparisons (sourced): qvt.exe under Wine beside the Linux qvt, in two
# book folders side by side, compared by exit status, output and the book's files.
#   Arguments of the sourcing script: LINUX_QVT WINDOWS_QVT
# Exit 77 (skipped) when the Linux qvt is not built.

QVT_LINUX="$1"
QVT_EXE="$2"
QVT_WINE="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wine.sh"
if [[ ! -x "$QVT_LINUX" ]]; then
    echo "Der Linux-qvt fehlt ($QVT_LINUX): erst build/ bauen." >&2
    exit 77
fi
export LC_ALL=de_DE.UTF-8
unset QUORVANTEL_BUCH LANG LANGUAGE

ARBEIT="$(mktemp -d "${TMPDIR:-/tmp}/qvt-windows-XXXXXX")"
trap 'rm -rf "$ARBEIT"' EXIT
FEHLER=0

fehler() {
    echo "FEHLER: $*" >&2
    FEHLER=1
}

# lauf SEITE ORDNER ARGUMENTE...: runs qvt in ORDNER; status, stdout and stderr in ORDNER.lauf/.
lauf() {
    local seite="$1" ordner="$2"
    shift 2
    mkdir -p "$ordner.lauf"
    local programm=("$QVT_LINUX")
    [[ "$seite" == windows ]] && programm=("$QVT_WINE" "$QVT_EXE")
    local status=0
    (cd "$ordner" && "${programm[@]}" "$@" </dev/null >"$ordner.lauf/aus" 2>"$ordner.lauf/err") ||
        status=$?
    echo "$status" >"$ordner.lauf/status"
}

# Under Wine here there is no archive.dll (Debian has no libarchive for Windows): the backup
# after a month-end closing fails with this notice, and the month stays closed as on Linux.
OHNE_ARCHIV='^Hinweis: Der Monat ist abgeschlossen, aber die Sicherung danach ist fehlgeschlagen: Die Bibliothek "archive.dll"'

# The output as the user reads it: without CR before LF, the book's path as <BUCH> (Windows
# names it as a drive path, Z:\...), without Wine's own notices ("wine: ...", as when it cannot
# read the label of the drive that is the Linux root) and the notice above.
lesbar() {
    local datei="$1" ordner="$2" text
    text="$(grep -v -e '^wine: ' -e "$OHNE_ARCHIV" "$datei" | tr -d '\r'; echo x)"
    text="${text%x}"
    local windows="Z:${ordner//\//\\}"
    text="${text//"$windows"/<BUCH>}"
    text="${text//"$ordner"/<BUCH>}"
    printf '%s' "$text"
}

# vergleiche NAME ORDNER_LINUX ORDNER_WINDOWS: the last runs and the books' files.
vergleiche() {
    local name="$1" l="$2" w="$3" teil
    if [[ "$(cat "$l.lauf/status")" != "$(cat "$w.lauf/status")" ]]; then
        fehler "$name: Exit-Status Linux $(cat "$l.lauf/status"), Windows $(cat "$w.lauf/status")"
    fi
    for teil in aus err; do
        if [[ "$(lesbar "$l.lauf/$teil" "$l")" != "$(lesbar "$w.lauf/$teil" "$w")" ]]; then
            fehler "$name: Ausgabe ($teil) weicht ab:"
            diff <(lesbar "$l.lauf/$teil" "$l") <(lesbar "$w.lauf/$teil" "$w") | head -20 >&2
        fi
    done
    vergleiche_dateien "$name" "$l" "$w"
}

# The data files byte for byte; of the hidden folder the names (its records hold the time and
# the command line).
vergleiche_dateien() {
    local name="$1" l="$2" w="$3"
    if ! diff -r --exclude=.quorvantel "$l" "$w" >"$ARBEIT/diff" 2>&1; then
        fehler "$name: die Dateien des Buchs weichen ab:"
        head -20 "$ARBEIT/diff" >&2
    fi
    if [[ "$(ls -A "$l/.quorvantel" 2>/dev/null)" != "$(ls -A "$w/.quorvantel" 2>/dev/null)" ]]; then
        fehler "$name: der verborgene Ordner weicht ab:"
        diff <(ls -A "$l/.quorvantel" 2>/dev/null) <(ls -A "$w/.quorvantel" 2>/dev/null) | head >&2
    fi
}

# beide NAME ARGUMENTE...: the command in the two books, then compared.
beide() {
    local name="$1"
    shift
    lauf linux "$ARBEIT/linux" "$@"
    lauf windows "$ARBEIT/windows" "$@"
    vergleiche "$name" "$ARBEIT/linux" "$ARBEIT/windows"
}
