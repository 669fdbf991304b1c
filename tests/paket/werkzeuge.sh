# shellcheck shell=bash
# Shared by the shell tests here (sourced): a missing tool skips the test (exit 77) for a user,
# but fails it for root, whose scripts/test installs every package the tests need.
braucht() {
    local w
    for w in "$@"; do
        command -v "$w" >/dev/null && continue
        if ((EUID == 0)); then
            echo "FEHLT: $w (scripts/test installiert es als root)" >&2
            exit 1
        fi
        echo "übersprungen: $w fehlt" >&2
        exit 77
    done
}

scheitern() {
    echo "FEHLER: $*" >&2
    exit 1
}

# A private scratch folder per run, so ctest -j can run the tests side by side.
arbeitsordner() {
    QVT_TMP="$(mktemp -d "${TMPDIR:-/tmp}/qvt-paket-XXXXXX")"
    trap 'rm -rf "$QVT_TMP"' EXIT
}
