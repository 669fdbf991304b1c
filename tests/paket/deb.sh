#!/usr/bin/env bash
# The Debian package: built by cpack, dependencies from dpkg-shlibdeps, unpacked into a scratch
# root, and the installed qvt run there.
set -euo pipefail
hier="${BASH_SOURCE[0]%/*}"
[[ "$hier" == "${BASH_SOURCE[0]}" ]] && hier=.
source "$hier/werkzeuge.sh"
build="$1" version="$2" mitFenster="$3"
braucht cpack dpkg-deb dpkg-shlibdeps readelf
arbeitsordner

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$QVT_TMP/cpack" >"$QVT_TMP/cpack.log" 2>&1 ||
    { cat "$QVT_TMP/cpack.log" >&2; scheitern "cpack"; }
pakete=("$QVT_TMP"/cpack/quorvantel_"$version"_*.deb)
[[ -f "${pakete[0]}" ]] || { cat "$QVT_TMP/cpack.log" >&2; scheitern "kein quorvantel_${version}_*.deb"; }
deb="${pakete[0]}"
echo "gebaut: $(basename "$deb")"

feld() { dpkg-deb -f "$deb" "$1"; }
[[ "$(feld Package)" == quorvantel ]] || scheitern "Package: $(feld Package)"
[[ "$(feld Version)" == "$version" ]] || scheitern "Version: $(feld Version)"
abh="$(feld Depends)"
echo "Depends: $abh"
noetig=(libc6 libstdc++6 libarchive13) # libarchive13: loaded for a backup, not linked
[[ "$mitFenster" == 1 ]] && noetig+=(libqt6core6 libqt6gui6 libqt6widgets6)
for p in "${noetig[@]}"; do
    [[ ", $abh," == *", $p "* || ", $abh," == *", $p,"* ]] || scheitern "$p fehlt in Depends"
done

dpkg-deb -x "$deb" "$QVT_TMP/wurzel"
w="$QVT_TMP/wurzel/usr"
dateien=(bin/qvt share/man/man1/qvt.1.gz share/doc/quorvantel/copyright
    share/doc/quorvantel/changelog.gz share/bash-completion/completions/qvt)
[[ "$mitFenster" == 1 ]] && dateien+=(bin/quorvantel share/man/man1/quorvantel.1.gz
    share/applications/quorvantel.desktop share/icons/hicolor/scalable/apps/quorvantel.svg)
for d in "${dateien[@]}"; do
    [[ -f "$w/$d" ]] || scheitern "/usr/$d fehlt im Paket"
done
[[ -x "$w/bin/qvt" ]] || scheitern "/usr/bin/qvt nicht ausführbar"
[[ "$(zcat "$w/share/doc/quorvantel/changelog.gz" | head -1)" == "quorvantel ($version) "* ]] ||
    scheitern "changelog.gz beginnt nicht mit dieser Version"
[[ "$(head -1 "$w/share/doc/quorvantel/copyright")" == \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    scheitern "copyright nicht im maschinenlesbaren Format"

# bash-completion loads the completion from where the package puts it.
lader=/usr/share/bash-completion/bash_completion
if [[ -f "$lader" ]]; then
    geladen="$(env -i HOME="$QVT_TMP" XDG_DATA_DIRS="$w/share" bash --norc -c \
        "source $lader; __load_completion qvt && complete -p qvt")" || true
    [[ "$geladen" == "complete -F _qvt qvt" ]] ||
        scheitern "bash-completion lädt die Vervollständigung nicht: $geladen"
fi

# qvt needs nothing but the C and C++ runtime (the archive library is loaded for a backup
# only), so it runs from the scratch root as it is.
while read -r bib; do
    case "$bib" in
    libc.so.6 | libm.so.6 | libstdc++.so.6 | libgcc_s.so.1 | ld-linux-x86-64.so.2) ;;
    *) scheitern "qvt braucht $bib" ;;
    esac
done < <(readelf -d "$w/bin/qvt" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

[[ "$(env -u LD_LIBRARY_PATH "$w/bin/qvt" --version)" == "qvt $version" ]] ||
    scheitern "qvt --version: $("$w/bin/qvt" --version)"
mkdir "$QVT_TMP/buch"
env -u LD_LIBRARY_PATH "$w/bin/qvt" -C "$QVT_TMP/buch" status >"$QVT_TMP/status" ||
    scheitern "qvt status: Exit-Status $?"
cat "$QVT_TMP/status"
[[ "$(sed 's/:.*//' "$QVT_TMP/status" | paste -sd,)" == \
    "Buchungsmonat,Eingangsbuchungen,Ausgangsbuchungen,Kasse,Sozialanteil,Eigenanteil" ]] ||
    scheitern "qvt status: unerwartete Ausgabe"
[[ -z "$(ls -A "$QVT_TMP/buch")" ]] || scheitern "qvt status ohne Pakt hat Dateien angelegt"

if [[ "$mitFenster" == 1 ]]; then
    [[ "$("$w/bin/quorvantel" --version)" == "quorvantel $version" ]] ||
        scheitern "quorvantel --version"
    exec_zeile="$(sed -n 's/^Exec=//p' "$w/share/applications/quorvantel.desktop")"
    [[ -x "$w/bin/${exec_zeile%% *}" ]] || scheitern "Exec=$exec_zeile: Programm nicht im Paket"
fi
echo "Paket in Ordnung"
