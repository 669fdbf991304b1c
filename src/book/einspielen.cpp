// Putting the book back from a backup, as one command the log records and that can be taken
// back like any other.
#include "book/buch.h"
#include "book/einheit.h"
#include "book/korrektur.h"
#include "book/sicherung.h"
#include "transaction/verborgen.h"

#include <set>

namespace qvt {

namespace {

// "20270103-213915" as "03.01.2027 21:39:15", "202601" as "01/2026"; as written where the
// manifest's text has another shape.
std::string ZeitText(const std::string& zeit) {
    if (zeit.size() != 15 || zeit[8] != '-') return zeit;
    return zeit.substr(6, 2) + "." + zeit.substr(4, 2) + "." + zeit.substr(0, 4) + " " +
           zeit.substr(9, 2) + ":" + zeit.substr(11, 2) + ":" + zeit.substr(13, 2);
}

std::string MonatText(const std::string& monat) {
    if (monat.size() != 6) return monat;
    return monat.substr(4, 2) + "/" + monat.substr(0, 4);
}

} // namespace

TBefehlsErgebnis TBuch::BefehlSicherungEinspielen(const std::string& archiv) {
    using A = TBefehlsErgebnis::TArt;
    const std::string zeit = ProtokollZeit(ui_.Jetzt());
    const std::string aufruf = AufrufText({"sicherung-einspielen", archiv});
    auto ablehnen = [&](TBefehlsErgebnis e) {
        Hinweis(e.grund);
        ProtokolliereOhneEinheit(tx_, Vermerk(zeit, aufruf, ErgebnisText(e)));
        return e;
    };
    TGeleseneSicherung s = LiesSicherung(archiv);
    std::vector<std::string> befunde = s.befunde;
    if (befunde.empty()) befunde = PruefeSicherungsInhalt(s.dateien, region_);
    if (!befunde.empty()) {
        std::string grund = "Die Sicherung \"" + archiv +
                            "\" wird nicht eingespielt, sie ist "
                            "nicht stimmig: ";
        for (std::size_t i = 0; i < befunde.size(); ++i)
            grund += (i ? "; " : "") + befunde[i];
        return ablehnen({A::Abgelehnt, grund});
    }
    const std::string was = "Einspielen der Sicherung vom " + ZeitText(s.zeit) +
                            " (Buchungsmonat " + MonatText(s.monat) + ")";
    if (!ui_.Frage(was + "? Das Buch wird durch den Stand der Sicherung ersetzt; Datendateien, "
                         "die sie nicht enthält, werden entfernt. Der Befehl lässt sich "
                         "zurücknehmen.",
                   "Sicherung einspielen"))
        return {A::Abgebrochen, {}};

    // The stores let go of their files: the unit writes them as the archive holds them.
    TEinheit einheit(*this, TEinheit::TArt::Roh());
    TAufzeichnung& a = einheit.Befehl().emplace();
    a.zeit = zeit;
    a.aufruf = aufruf;
    a.beschreibung = was;
    try {
        std::set<std::string> imArchiv;
        for (auto& [name, bytes] : s.dateien) {
            if (!IstDatendateiName(name)) continue; // the hidden folder's stay the book's own
            imArchiv.insert(name);
            tx_.Ersetze(name, std::move(bytes));
        }
        for (const std::string& name : SicherungsDateien())
            if (name.find('/') == std::string::npos && !imArchiv.count(name))
                tx_.Ersetze(name, std::nullopt);
        einheit.Festschreiben();
    } catch (...) {
        std::rethrow_exception(einheit.Fehlgeschlagen(std::current_exception()));
    }
    Anzeige();
    return {};
}

} // namespace qvt
