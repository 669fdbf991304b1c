# Shared by scripts/run and scripts/test (sourced, not run): Debian packages, the German
# locale, Qt's runtime folder and the build in build/.

QVT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QVT_BUILD="$QVT_REPO/build"

qvt_meldung() { printf 'quorvantel: %s\n' "$*" >&2; }

qvt_ist_root() { [[ "$(id -u)" -eq 0 ]]; }

qvt_paketlisten_leer() { ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; }

# Installs the missing Debian packages as root; otherwise names them and stops.
qvt_pakete() {
    local fehlend=() p
    for p in "$@"; do
        if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]]; then
            fehlend+=("$p")
        fi
    done
    ((${#fehlend[@]} == 0)) && return 0
    if ! qvt_ist_root; then
        qvt_meldung "Es fehlen Debian-Pakete: ${fehlend[*]}"
        qvt_meldung "Bitte als root installieren:"
        qvt_meldung "  apt-get install -y --no-install-recommends ${fehlend[*]}"
        exit 1
    fi
    qvt_meldung "Installiere: ${fehlend[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if qvt_paketlisten_leer; then
        apt-get update
    fi
    if ! apt-get install -y --no-install-recommends "${fehlend[@]}"; then
        apt-get update
        apt-get install -y --no-install-recommends "${fehlend[@]}"
    fi
}

qvt_hat_locale() { locale -a 2>/dev/null | grep -qiE "^$1\\.utf-?8\$"; }

# The end-to-end tests of qvt need de_DE.UTF-8, and en_US.UTF-8 for books read under other
# settings than they were written with; the unit tests need neither.
qvt_locale() {
    local sprache
    for sprache in de_DE en_US; do
        qvt_hat_locale "$sprache" && continue
        if ! qvt_ist_root; then
            qvt_meldung "Das Locale $sprache.UTF-8 fehlt; Ende-zu-Ende-Tests von qvt, die es brauchen, werden übersprungen."
            qvt_meldung "Erzeugen als root: localedef -i $sprache -f UTF-8 $sprache.UTF-8"
            continue
        fi
        qvt_meldung "Erzeuge das Locale $sprache.UTF-8"
        # localedef reports harmless warnings through its exit status; the check below decides.
        localedef -i "$sprache" -f UTF-8 "$sprache.UTF-8" || true
        if ! qvt_hat_locale "$sprache"; then
            qvt_meldung "Das Locale $sprache.UTF-8 konnte nicht erzeugt werden."
            exit 1
        fi
    done
}

# Qt wants a private runtime folder, and as root there is none.
qvt_laufzeitordner() {
    [[ -n "${XDG_RUNTIME_DIR:-}" ]] && return 0
    local ordner="${TMPDIR:-/tmp}/quorvantel-runtime-$(id -u)"
    if [[ -L "$ordner" || (-e "$ordner" && ! -O "$ordner") ]] || ! mkdir -p -m 0700 "$ordner"; then
        ordner="$(mktemp -d "${TMPDIR:-/tmp}/quorvantel-runtime-XXXXXX")"
    fi
    chmod 0700 "$ordner"
    export XDG_RUNTIME_DIR="$ordner"
}

qvt_einrichten() {
    qvt_pakete "$@"
    qvt_locale
    qvt_laufzeitordner
}

# Configures build/ (Ninja, RelWithDebInfo) and builds the given targets (all without any).
qvt_bauen() {
    cmake -S "$QVT_REPO" -B "$QVT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    local ziele=()
    (($# > 0)) && ziele=(--target "$@")
    cmake --build "$QVT_BUILD" --parallel "$(nproc)" "${ziele[@]}"
}
