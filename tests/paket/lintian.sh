#!/usr/bin/env bash
# lintian on the Debian package that cpack builds: not a single error or warning.
set -euo pipefail
hier="${BASH_SOURCE[0]%/*}"
[[ "$hier" == "${BASH_SOURCE[0]}" ]] && hier=.
source "$hier/werkzeuge.sh"
build="$1" version="$2"
braucht cpack lintian
arbeitsordner

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$QVT_TMP/cpack" >"$QVT_TMP/cpack.log" 2>&1 ||
    { cat "$QVT_TMP/cpack.log" >&2; scheitern "cpack"; }
pakete=("$QVT_TMP"/cpack/quorvantel_"$version"_*.deb)
[[ -f "${pakete[0]}" ]] || scheitern "kein quorvantel_${version}_*.deb"
deb="${pakete[0]}"

# Without the user's lintian settings; it complains on stderr when run as root.
lintian --version
status=0
lintian --no-cfg --fail-on error,warning "$deb" >"$QVT_TMP/lintian" 2>"$QVT_TMP/lintian.err" ||
    status=$?
cat "$QVT_TMP/lintian"
((status == 0)) || { cat "$QVT_TMP/lintian.err" >&2; scheitern "lintian: Exit-Status $status"; }
[[ ! -s "$QVT_TMP/lintian" ]] || scheitern "lintian meldet etwas"
# Hints below warnings (German words taken for typos among them), for the log only.
echo "Hinweise von lintian, keine Warnungen:"
lintian --no-cfg --display-info "$deb" 2>/dev/null | grep "^I: " || true
echo "lintian: $(basename "$deb") ohne Fehler und Warnungen"
