#include "store/localewahl.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qvt {

namespace {

bool Installiert(const char* name) {
    locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (l) ::freelocale(l);
    return l != static_cast<locale_t>(nullptr);
}

} // namespace

std::optional<std::string> LocaleAusUmgebung() {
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

} // namespace qvt
