#include "fs/region.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace qvt {

namespace {

nl_item Eintrag(TRegionsAngabe angabe) {
    switch (angabe) {
    case TRegionsAngabe::Dezimaltrenner:
        return RADIXCHAR;
    case TRegionsAngabe::Datumsformat:
        return D_FMT;
    case TRegionsAngabe::Zeitformat:
        return T_FMT;
    case TRegionsAngabe::Vormittag:
        return AM_STR;
    case TRegionsAngabe::Nachmittag:
        break;
    }
    return PM_STR;
}

bool Installiert(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (l) ::freelocale(l);
    return l != static_cast<locale_t>(nullptr);
}

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

std::optional<std::string> Regionsangabe(TRegionsAngabe angabe) {
    // The thread's locale if one is set (uselocale), else the global one.
    locale_t lokal = uselocale(static_cast<locale_t>(0));
    const char* s = (lokal == LC_GLOBAL_LOCALE || lokal == static_cast<locale_t>(0))
                        ? nl_langinfo(Eintrag(angabe))
                        : nl_langinfo_l(Eintrag(angabe), lokal);
    if (!s) return std::nullopt;
    return std::string(s);
}

std::optional<std::string> LocaleDerUmgebung() {
    if (std::setlocale(LC_ALL, "")) return std::nullopt;
    // In the order the C library looks: LC_ALL before the categories, LANG last.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
                                 "LC_MONETARY", "LC_MESSAGES", "LANG"}) {
        const char* wert = std::getenv(variable);
        if (!wert || !*wert || Installiert(wert)) continue;
        return std::string("Das Locale \"") + wert + "\" aus " + variable +
               " ist nicht installiert; es gelten die Einstellungen von C (Dezimalpunkt, "
               "Datumsformat MM/dd/yy). Welche installiert sind, nennt \"locale -a\"";
    }
    return std::string("Die Ländereinstellungen der Umgebung lassen sich nicht laden; es gelten "
                       "die Einstellungen von C. Welche installiert sind, nennt \"locale -a\"");
}

double ZahlImCLocale(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}

} // namespace qvt
