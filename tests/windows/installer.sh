#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent installation into a folder
# with spaces, with a book folder whose name holds an umlaut and an "&"; the files, the start
# menu's entries and the uninstall entry; qvt.exe from the program folder and from the console
# the entry opens, on a book; a second installation, as an update, into the same folders; then
# the silent uninstallation, which must leave every file of the books untouched, also one kept
# in the program folder. Then once with the defaults: the book folder is qvt --buchordner's,
# and, empty, goes with the program.
#   tests/windows/installer.sh BUILD_DIR    (exit 77 when Wine or makensis is missing)
set -euo pipefail
hier="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
quelle="$(cd "$hier/../.." && pwd)"
source "$quelle/tests/paket/werkzeuge.sh"
bau="$(cd "$1" && pwd)"

wine="${QVT_WINE:-/usr/lib/wine/wine64}"
[[ -x "$wine" ]] || wine="$(command -v wine64 || true)"
[[ -n "$wine" ]] || braucht wine64
wineserver="$(dirname "$wine")/wineserver"
[[ -x "$wineserver" ]] || wineserver="$(command -v wineserver || true)"
[[ -n "$wineserver" ]] || braucht wineserver
braucht makensis iconv od
arbeitsordner
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$bau/CMakeCache.txt")"
# Not "setup.exe": Windows gives a program of that name compatibility shims.
setup="quorvantel-$version-setup.exe"

status=0
bash "$quelle/packaging/windows/installer.sh" "$bau" "$QVT_TMP/$setup" >/dev/null || status=$?
((status == 0)) || { ((status == 77)) && exit 77; scheitern "Installer nicht gebaut"; }

# No menu entries on this machine's desktop, no questions for Mono or Gecko; UTF-8 for the
# names Wine hands between Linux and Windows. Wine links Documents and the like to the home
# folder: a home of its own, so that the books stay in the scratch folder.
mkdir "$QVT_TMP/heim"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR
export HOME="$QVT_TMP/heim" WINEPREFIX="$QVT_TMP/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No window of Wine's own (a crash dialog) on a desktop.
export DISPLAY=
unset WAYLAND_DISPLAY
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$QVT_TMP"' EXIT
# Each program finds the prefix's server running, started here with its output away from the
# program's: a server that a program in $(…) starts would hold that pipe open for as long as it
# lives. warten waits for it to end after the last program: for the uninstaller's copy of
# itself, which the uninstaller starts and leaves running. The installer runs alone.
windows() {
    "$wineserver" -p1 </dev/null >/dev/null 2>&1 || true
    "$wine" "$@"
}
warten() { "$wineserver" -w; }
windows wineboot -i >/dev/null 2>&1 || scheitern "Wine-Präfix nicht angelegt"
warten

# C:\… → the file in the prefix.
unix() {
    local p="${1#[Cc]:\\}"
    printf '%s/drive_c/%s' "$WINEPREFIX" "${p//\\//}"
}
umgebung() { windows cmd /c echo "%$1%" | tr -d '\r'; }
profil="$(umgebung USERPROFILE)" appdata="$(umgebung APPDATA)"
[[ "$profil" == [Cc]:\\* && "$appdata" == [Cc]:\\* ]] ||
    scheitern "Wine nennt kein Benutzerprofil: $profil, $appdata"

export QVT_SETUP="Z:${QVT_TMP//\//\\}\\$setup"
export QVT_ZIEL='C:\Programme Test\Quorvantel Kasse'
export QVT_BUCH="$profil"'\Documents\Bücher & Co'
ziel="$(unix "$QVT_ZIEL")" buch="$(unix "$QVT_BUCH")"
menue="$(unix "$appdata")/Microsoft/Windows/Start Menu/Programs/Quorvantel"
schluessel='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvantel'

# Book folders the console cannot start in as the installer names them, one without its drive
# and a network path: refused before anything is written.
for falsch in 'Buch' '\\Rechner\Freigabe\Buch'; do
    if windows "$QVT_TMP/$setup" /S "/BUCH=$falsch"; then
        scheitern "Installation mit Buchordner $falsch angenommen"
    fi
    if windows reg query 'HKCU\Software\Quorvantel' >/dev/null 2>&1 ||
        [[ -e "$(unix "$(umgebung LOCALAPPDATA)")/Programs/Quorvantel" ]]; then
        scheitern "abgelehnte Installation ($falsch) hinterließ Dateien oder Einträge"
    fi
done

# As typed in cmd: /D last and unquoted, the book folder quoted; the names come through the
# environment, so this file stays ASCII.
printf '%s\r\n' '@"%QVT_SETUP%" /S /BUCH="%QVT_BUCH%" /D=%QVT_ZIEL%' >"$QVT_TMP/installieren.cmd"
windows cmd /c "Z:${QVT_TMP//\//\\}\\installieren.cmd" || scheitern "Installation: Status $?"

# --- installed
for datei in qvt.exe qvt-Handbuch.txt Lizenz.txt qvt-konsole.cmd Deinstallieren.exe; do
    [[ -s "$ziel/$datei" ]] || scheitern "nicht installiert: $QVT_ZIEL\\$datei"
done
[[ -d "$buch" ]] || scheitern "Buchordner nicht angelegt: $QVT_BUCH"
handbuch="$ziel/qvt-Handbuch.txt"
[[ "$(head -c3 "$handbuch" | od -An -tx1 | tr -d ' ')" == efbbbf ]] ||
    scheitern "Handbuch ohne UTF-8-Kennung am Anfang"
grep -q "BESCHREIBUNG"$'\r'"\$" "$handbuch" || scheitern "Handbuch ohne CR LF oder Abschnitte"
grep -qF "Quorvantel $version unter Windows" "$handbuch" || scheitern "Handbuch ohne Vorwort"
grep -qE "^Quorvantel ${version//./\\.}  " "$handbuch" ||
    scheitern "Handbuchseite ohne Version $version in der Fußzeile"
if grep -q $'\b' "$handbuch"; then scheitern "Handbuch mit Überdruck-Zeichen"; fi

# A link holds its target as a path in the system's code page, the working folder and the
# arguments in UTF-16LE.
hex() { od -An -tx1 -v | tr -d ' \n'; }
im_link() {
    grep -qaF "$2" "$1" || [[ "$(hex <"$1")" == *"$(printf '%s' "$2" | iconv -t UTF-16LE | hex)"* ]]
}
konsole="$menue/Quorvantel-Konsole.lnk"
[[ -f "$konsole" ]] || scheitern "kein Startmenü-Eintrag Quorvantel\\Quorvantel-Konsole"
[[ -f "$menue/Handbuch zu qvt.lnk" ]] ||
    scheitern "kein Startmenü-Eintrag Quorvantel\\Handbuch zu qvt"
im_link "$konsole" "$QVT_BUCH" || scheitern "Konsole startet nicht im Buchordner $QVT_BUCH"
im_link "$konsole" "/k \"$QVT_ZIEL\\qvt-konsole.cmd\"" ||
    scheitern "Konsole ruft nicht $QVT_ZIEL\\qvt-konsole.cmd auf"
im_link "$menue/Handbuch zu qvt.lnk" "$QVT_ZIEL\\qvt-Handbuch.txt" ||
    scheitern "Handbuch-Eintrag zeigt nicht auf $QVT_ZIEL\\qvt-Handbuch.txt"

eintrag="$(windows reg query "$schluessel" 2>/dev/null | tr -d '\r')" ||
    scheitern "kein Deinstallationseintrag $schluessel"
for wert in "DisplayName    REG_SZ    Quorvantel" "DisplayVersion    REG_SZ    $version" \
    "UninstallString    REG_SZ    \"$QVT_ZIEL\\Deinstallieren.exe\"" \
    "QuietUninstallString    REG_SZ    \"$QVT_ZIEL\\Deinstallieren.exe\" /S"; do
    grep -qF "$wert" <<<"$eintrag" || scheitern "Deinstallationseintrag ohne: $wert"
done

# --- qvt.exe runs from the program folder, and from the console on a book
ausgabe="$(windows "$ziel/qvt.exe" --version | tr -d '\r')" ||
    scheitern "qvt.exe --version: Status $?"
[[ "$ausgabe" == "qvt $version" ]] || scheitern "qvt.exe --version: $ausgabe"
cp "$quelle/tests/data/skripte/beispiel/erwartet/"* "$buch/"
mkdir "$buch/Ablage"
printf 'Belege 2006\r\n' >"$buch/Ablage/notiz.txt"
# The console as its link opens it: cmd /k on the script, in the book folder; its commands
# from the input, then cmd ends with it.
ausgabe="$(cd "$buch" && printf 'qvt --version\r\nqvt status\r\n' |
    windows cmd /k "$QVT_ZIEL\\qvt-konsole.cmd" 2>&1 | tr -d '\r')" ||
    scheitern "Konsole: Status $?"
# The umlaut comes in the console's code page.
{ grep -qF "Buchordner \"$profil\\Documents\\B" <<<"$ausgabe" &&
    grep -qF 'cher & Co"' <<<"$ausgabe"; } ||
    scheitern "Konsole nennt den Buchordner nicht: $ausgabe"
grep -qE "(^|>)qvt ${version//./\\.}\$" <<<"$ausgabe" || scheitern "qvt aus der Konsole: $ausgabe"
(cd "$buch" && windows "$ziel/qvt.exe" status >/dev/null) || scheitern "qvt.exe status im Buch"

# A book kept in the program folder is the user's as much as any other.
cp "$quelle/tests/data/skripte/beispiel/erwartet/A_Quorvantel.qvt" "$ziel/"
stand() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
vorher="$(stand "$buch")"

# --- once more, as an update would: both folders from the first installation, the book's
# files as they were
rm "$ziel/qvt.exe"
windows "$QVT_TMP/$setup" /S || scheitern "erneute Installation: Status $?"
[[ -s "$ziel/qvt.exe" ]] || scheitern "erneute Installation nicht in $QVT_ZIEL"
im_link "$konsole" "$QVT_BUCH" || scheitern "erneute Installation vergaß den Buchordner $QVT_BUCH"
[[ "$(stand "$buch")" == "$vorher" ]] || scheitern "erneute Installation änderte den Buchordner"

# --- silent uninstallation, from the uninstall entry; it runs on as a copy in %TEMP%
windows "$ziel/Deinstallieren.exe" /S || scheitern "Deinstallation: Status $?"
warten
for datei in qvt.exe qvt-Handbuch.txt Lizenz.txt qvt-konsole.cmd Deinstallieren.exe; do
    [[ ! -e "$ziel/$datei" ]] || scheitern "nach der Deinstallation noch da: $QVT_ZIEL\\$datei"
done
cmp -s "$ziel/A_Quorvantel.qvt" "$quelle/tests/data/skripte/beispiel/erwartet/A_Quorvantel.qvt" ||
    scheitern "Deinstallation nahm die Buchdatei im Programmordner"
[[ ! -e "$menue" ]] || scheitern "Startmenü-Ordner Quorvantel nach der Deinstallation noch da"
if windows reg query "$schluessel" >/dev/null 2>&1; then
    scheitern "Deinstallationseintrag nach der Deinstallation noch da"
fi
if windows reg query 'HKCU\Software\Quorvantel' >/dev/null 2>&1; then
    scheitern "HKCU\\Software\\Quorvantel nach der Deinstallation noch da"
fi
[[ "$(stand "$buch")" == "$vorher" ]] || scheitern "Deinstallation änderte den Buchordner"

# --- with the defaults: the program under %LOCALAPPDATA%, the book folder Documents\Quorvantel
# made by the installer, and so taken away again while it is empty
lokal="$(unix "$(umgebung LOCALAPPDATA)")/Programs/Quorvantel"
leer="$(unix "$profil")/Documents/Quorvantel"
windows "$QVT_TMP/$setup" /S || scheitern "Installation mit Vorgaben: Status $?"
[[ -s "$lokal/qvt.exe" ]] ||
    scheitern "Vorgabe: kein qvt.exe in %LOCALAPPDATA%\\Programs\\Quorvantel"
[[ -d "$leer" ]] || scheitern "Vorgabe: Buchordner Documents\\Quorvantel nicht angelegt"
im_link "$konsole" "$profil\\Documents\\Quorvantel" ||
    scheitern "Vorgabe: Konsole startet nicht in Documents\\Quorvantel"
# The same book as qvt --buchordner's; asking for the backup folder shows it and writes nothing.
ausgabe="$(windows "$lokal/qvt.exe" --buchordner sicherungsordner | tr -d '\r')" ||
    scheitern "qvt.exe --buchordner sicherungsordner: Status $?"
grep -qF "$profil\\Documents\\Quorvantel\\.quorvantel" <<<"$ausgabe" ||
    scheitern "qvt.exe --buchordner nicht im Buchordner der Konsole: $ausgabe"
windows "$lokal/Deinstallieren.exe" /S || scheitern "Deinstallation mit Vorgaben: Status $?"
warten
[[ ! -e "$lokal" && ! -e "$leer" && ! -e "$menue" ]] ||
    scheitern "Vorgabe: nach der Deinstallation noch da:" \
        "$(ls -d "$lokal" "$leer" "$menue" 2>/dev/null)"
echo "Installer $version: installiert, qvt.exe läuft, deinstalliert; Buchordner unverändert" \
    "($(wc -l <<<"$vorher") Dateien); mit Vorgaben installiert und deinstalliert"
