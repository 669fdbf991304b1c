// Taking a command back and restoring it, the log lines of the book, and the texts they use.
#include "book/korrektur.h"

#include "base/fehler.h"
#include "book/einheit.h"
#include "book/korrekturumfang.h"
#include "transaction/protokoll.h"
#include "transaction/verborgen.h"

#include <cmath>
#include <cstdio>

namespace qvt {

std::string ProtokollZeit(TDateTime jetzt) {
    int jahr, monat, tag;
    DekodiereDatum(jetzt, jahr, monat, tag);
    const double tagesteil = jetzt - std::floor(jetzt);
    // Rounded, not cut off: a time kept as a binary fraction may lie a hair below its second and
    // would otherwise show one second less.
    long sekunden = std::lround(tagesteil * 86400.0);
    if (sekunden >= 86400) sekunden = 86399; // never the next day's midnight
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02ld:%02ld:%02ld", tag, monat, jahr,
                  sekunden / 3600, sekunden / 60 % 60, sekunden % 60);
    return text;
}

std::string AufrufText(std::initializer_list<std::string_view> teile) {
    std::string text;
    for (std::string_view t : teile) {
        if (!text.empty()) text += ' ';
        if (ProtokollSchlicht(t)) {
            text += t;
            continue;
        }
        // In single quotes, a quote in it doubled: no shell expands anything there, and no
        // argument runs into the next.
        text += '\'';
        for (char c : t) {
            if (c == '\'') text += '\'';
            text += c;
        }
        text += '\'';
    }
    return text;
}

// Works on the amount's raw integer in ten-thousandths, so no floating-point rounding enters: 12,5
// is raw 125000, splits into 12 and a rest of 5000, and comes out as 12,50.
std::string BetragsText(const std::string& betragText, const TRegion& region) {
    const auto betrag = TextZuBetrag(betragText, region);
    if (!betrag) return betragText;
    const std::int64_t raw = betrag->raw;
    // Negated as unsigned, because the smallest int64 has no positive counterpart and a signed
    // negation of it would overflow.
    const std::uint64_t betragAbs =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // The sign is taken from raw, since -0,50 has a whole part of 0 that could not carry it.
    std::string text = (raw < 0 ? "-" : "") + std::to_string(betragAbs / 10000);
    const std::uint64_t rest = betragAbs % 10000;
    if (rest == 0) return text;
    char ziffern[8];
    // Leading zeros matter here: a rest of 5 stands for 0005.
    std::snprintf(ziffern, sizeof ziffern, "%04llu", static_cast<unsigned long long>(rest));
    std::string nachkomma = ziffern;
    // Zeros at the end go, but two decimals stay: 5000 becomes 50, 1250 becomes 125, and 0005 is
    // kept whole.
    while (nachkomma.size() > 2 && nachkomma.back() == '0')
        nachkomma.pop_back();
    return text + region.DezimalTrenner + nachkomma;
}

std::string ErgebnisText(const TBefehlsErgebnis& ergebnis) {
    using A = TBefehlsErgebnis::TArt;
    switch (ergebnis.art) {
    case A::Ausgefuehrt:
        return "ausgeführt";
    // Still is worded like Abgelehnt, so the log does not tell the two apart.
    case A::Still:
    case A::Abgelehnt:
        return "abgelehnt: " + ergebnis.grund;
    case A::Abgebrochen:
        return "abgelehnt: die Rückfrage wurde nicht mit Ja beantwortet";
    }
    return {};
}

// Throws the stored exception again to get at its type and text, so fehler must not be null.
std::string FehlerText(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const std::exception& e) {
        return "Fehler: " + FehlerboxText(e.what());
    } catch (...) {
        return "Fehler";
    }
}

// The description stays at its default; a record's number, where there is one, goes to
// ProtokolliereOhneEinheit on its own.
TAufzeichnung Vermerk(std::string zeit, std::string aufruf, std::string ergebnis) {
    TAufzeichnung a;
    a.zeit = std::move(zeit);
    a.aufruf = std::move(aufruf);
    a.ergebnis = std::move(ergebnis);
    return a;
}

namespace {

std::string Beschreibung(const TBefehlsKopf& kopf) {
    return kopf.beschreibung.empty() ? kopf.aufruf : kopf.beschreibung;
}

// What switching the record changes, when it is more than one booking or closing. A record
// that cannot be read here is refused by the switch itself, with its reason.
std::optional<std::string> Umfang(const TDateisystem& fs, const TBefehlsDatei& datei,
                                  bool zuruecknehmen) {
    // Nothing here may stop the switch: a record that is missing or does not parse, or a file that
    // cannot be read, only leaves the question without its second sentence.
    try {
        const auto text = fs.LiesEigene(datei.name, false);
        if (!text) return std::nullopt;
        const auto satz = JournalLesen(*text);
        if (!satz) return std::nullopt;
        return UmfangText(KorrekturUmfang(fs, *satz), zuruecknehmen);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

TKorrekturAngebot TBuch::Korrektur() const {
    TKorrekturAngebot angebot;
    // For the menu only: what cannot be read offers nothing.
    try {
        const TKorrekturStand stand = Korrekturstand(tx_.Fs(), false);
        if (stand.rueckgaengig) angebot.rueckgaengig = Beschreibung(stand.rueckgaengig->kopf);
        if (stand.wiederherstellen)
            angebot.wiederherstellen = Beschreibung(stand.wiederherstellen->kopf);
    } catch (const std::exception&) {
    }
    return angebot;
}

std::vector<std::string> TBuch::Protokoll(std::size_t hoechstens) const {
    return ProtokollZeilen(hoechstens);
}

TBefehlsErgebnis TBuch::BefehlRueckgaengig() {
    return Umschalten(true);
}

TBefehlsErgebnis TBuch::BefehlWiederherstellen() {
    return Umschalten(false);
}

// Both directions run the same steps: find the record, ask, then have tx_.Umschalten put its files
// back within a raw unit that is recorded as a command of its own. Refusals and errors before the
// unit are logged through ProtokolliereOhneEinheit.
TBefehlsErgebnis TBuch::Umschalten(bool zuruecknehmen) {
    using A = TBefehlsErgebnis::TArt;
    const std::string zeit = ProtokollZeit(ui_.Jetzt());
    const std::string befehl = zuruecknehmen ? "rueckgaengig" : "wiederherstellen";
    TKorrekturStand stand;
    try {
        PruefeVerborgenenOrdner(); // the window may have had the book open for long
        stand = Korrekturstand(Fs());
    } catch (...) {
        ProtokolliereOhneEinheit(tx_, Vermerk(zeit, befehl, FehlerText(std::current_exception())));
        throw;
    }
    // A reference into stand, which therefore has to live to the end of the method.
    const std::optional<TBefehlsSatz>& ziel =
        zuruecknehmen ? stand.rueckgaengig : stand.wiederherstellen;
    std::optional<std::uint64_t> nummer;
    std::string aufruf = befehl, was;
    if (ziel) {
        nummer = ziel->kopf.nummer;
        was = Beschreibung(ziel->kopf);
        aufruf += ": " + was;
    }
    // Captures by reference and so logs aufruf and nummer as they are when it is called. It writes
    // without a unit, so none may be open at that point.
    auto ablehnen = [&](TBefehlsErgebnis e) {
        Hinweis(e.grund);
        ProtokolliereOhneEinheit(tx_, Vermerk(zeit, aufruf, ErgebnisText(e)), nummer);
        return e;
    };
    // A damaged record matters only when no target was found; with one, the switch goes ahead.
    if (!ziel && stand.beschaedigt)
        return ablehnen(
            {A::Abgelehnt,
             "Die Aufzeichnung \"" + VollerName(stand.beschaedigt->name) + "\" ist beschädigt; " +
                 (zuruecknehmen ? "ihr Befehl und die davor können nicht zurückgenommen werden"
                                : "ihr Befehl kann nicht wiederhergestellt werden") +
                 ". Bitte sie aus dem Ordner entfernen: dann lassen sich die Befehle davor "
                 "zurücknehmen, soweit ihre Dateien seither unverändert sind."});
    if (!ziel)
        return ablehnen(
            {A::Abgelehnt, zuruecknehmen
                               ? "Es gibt keinen Befehl, der zurückgenommen werden kann."
                               : "Es gibt keinen zurückgenommenen Befehl, der wiederhergestellt "
                                 "werden kann."});
    // Called off, it is no command and not logged. Much at once is asked with No proposed.
    const std::string frage = was + (zuruecknehmen ? " zurücknehmen?" : " wiederherstellen?");
    const std::string titel = zuruecknehmen ? "Rückgängig" : "Wiederherstellen";
    // Counted before the unit begins, while the files on disk are still those the record is to be
    // compared with.
    const auto umfang = Umfang(Fs(), ziel->datei, zuruecknehmen);
    if (!(umfang ? ui_.Warnfrage(frage + " " + *umfang, titel) : ui_.Frage(frage, titel)))
        return {A::Abgebrochen, {}};

    // The stores let go of their files: the unit writes them as the record holds them.
    TEinheit einheit(*this, TEinheit::TArt::Roh(nummer));
    // Filled before the work starts, because Fehlgeschlagen takes time and call from it: without
    // it a failure would leave no line in the log.
    TAufzeichnung& a = einheit.Befehl().emplace();
    a.zeit = zeit;
    a.aufruf = aufruf;
    a.beschreibung = was;
    try {
        // A returned name is a file that has changed since, and the switch must not put older
        // bytes over that change.
        if (auto datei = tx_.Umschalten(ziel->datei)) {
            // Dropped before ablehnen writes its line; this also closes the unit, so its
            // destructor has nothing left to do.
            einheit.Verwerfen();
            const std::string grund =
                std::string(zuruecknehmen ? "Rückgängig" : "Wiederherstellen") +
                " nicht möglich: Die Datei \"" + *datei + "\" wurde nach dem " +
                (zuruecknehmen ? "Befehl" : "Zurücknehmen") + " geändert.";
            return ablehnen({A::Abgelehnt, grund});
        }
        einheit.Festschreiben();
    } catch (...) {
        std::rethrow_exception(einheit.Fehlgeschlagen(std::current_exception()));
    }
    // Reached only when the unit is written, so the display shows what the disk holds.
    Anzeige();
    return {};
}

} // namespace qvt
