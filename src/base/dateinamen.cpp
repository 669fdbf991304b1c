#include "base/dateinamen.h"

#include "base/teilhabername.h"

namespace qvt {

namespace {

constexpr std::string_view Endung = DatenEndung;

// A month as the book names its files: the year in decimal (years before 1000 without leading
// zeros, the year 10000 a closing of December 9999 opens) and the month in two digits. A
// leading zero stays allowed for the files of older books.
bool IstMonat(std::string_view t) {
    if (t.size() < 3 || t.size() > 7 || (t.size() == 7 && !t.starts_with("10000"))) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    const int monat = (t[t.size() - 2] - '0') * 10 + (t.back() - '0');
    return monat >= 1 && monat <= 12;
}

bool MonatsDatei(std::string_view name, std::string_view vorn) {
    return name.size() > vorn.size() + Endung.size() && name.starts_with(vorn) &&
           name.ends_with(Endung) &&
           IstMonat(name.substr(vorn.size(), name.size() - vorn.size() - Endung.size()));
}

} // namespace

std::string KassenDateiName(const std::string& monat) {
    return std::string(KassenVorsilbe) + monat + std::string(DatenEndung);
}
std::string HonorarDateiName(const std::string& monat) {
    return std::string(HonorarVorsilbe) + monat + std::string(DatenEndung);
}
std::string TeilhaberDateiName(const std::string& teilhaber) {
    return teilhaber + std::string(DatenEndung);
}

bool IstDatendateiName(std::string_view name) {
    // The checks below would refuse these too; said here so that no later change of them can
    // let a path or a name cut short by a NUL through.
    if (name.find('\0') != std::string_view::npos || name.find('/') != std::string_view::npos ||
        name == "." || name == "..")
        return false;
    if (name == PaktDateiName || MonatsDatei(name, KassenVorsilbe) ||
        MonatsDatei(name, HonorarVorsilbe))
        return true;
    return name.size() > Endung.size() && name.ends_with(Endung) &&
           !TeilhaberNameFehler(name.substr(0, name.size() - Endung.size()));
}

} // namespace qvt
