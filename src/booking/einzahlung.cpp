// Deposits: the partner side refuses a second deposit in the month, the cash side books it.
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "booking/buchungen.h"

namespace qvt {

namespace {
constexpr const char* Zweiteinzahlung =
    "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";
} // namespace

bool TeilhaberEinzahlung(const TBuchungsKontext& k, TTeilhaberZiel& ziel, const std::string& Monat,
                         Currency Betrag, TDateTime Datum) {
    const std::string& Teilhaber = ziel.name;
    if (!ziel.nameGeprueft) {
        if (auto fehler = TeilhaberNameFehler(Teilhaber)) throw TQvtFehler(*fehler);
        ziel.nameGeprueft = true;
    }
    k.dateien.Kasse(); // no deposit without an open cash file

    const bool existierte = k.teilhaber.Existiert(ziel);
    const auto ini = k.teilhaber.Store(ziel); // done with on every path
    TTeilhaberKonto& t = *ini;
    using S = TTeilhaberKonto::TSumme;
    using A = TTeilhaberKonto::TAnzahl;
    if (!existierte) t.Anlegen(Teilhaber);
    bool gebucht = false;
    // The month's first key: when it is free, it is the first free one the booking takes.
    const std::string schluessel = Monat + "_1";
    if (t.HatEinzahlung(schluessel)) {
        k.ablehnung = Zweiteinzahlung;
        k.meldungen.Hinweis(Zweiteinzahlung);
    } else {
        const double summeEinz = UpdateRegelPlus(t.GepruefteSumme(S::Einz), Betrag);
        // Refused before anything is saved: a new partner's file is not made either.
        if (Abgelehnt(k, Bereichsfehler({{t.Dateiname(), "SummeEinz", summeEinz}}, k.region)))
            return false;
        t.SetzeSumme(S::Einz, summeEinz);
        t.SetzeAnzahl(A::Einz, Erhoeht(t.GepruefteAnzahl(A::Einz), "AnzahlEinz"));
        t.Einzahlung(schluessel, static_cast<double>(CurrencyZuReal(Betrag)));
        if (!KassenEinzahlung(k, k.buchMonat, Teilhaber, Betrag, Datum)) return false;
        gebucht = true;
    }
    t.Speichern(); // also after the refusal, so a new file keeps its zero block
    TTeilhaberZugang::VorabMerken(ziel);
    return gebucht;
}

bool KassenEinzahlung(const TBuchungsKontext& k, const std::string& Monat,
                      const std::string& Teilhaber, Currency Betrag, TDateTime Datum) {
    TKassenKonto& kasse = k.dateien.Kasse();
    using W = TKassenKonto::TWert;
    using S = TKassenKonto::TSeite;
    const std::string& tag = k.tag.Text(Datum, k.region);
    const TKassenKonto::TStand stand = kasse.Stand(S::Eingang, Monat, tag);
    TKassenKonto::TBuchungssatz b = stand.Satz(Teilhaber);
    b.summe = UpdateRegelPlus(stand.Wert(W::Summe), Betrag);
    b.gesamt = UpdateRegelPlus(stand.Wert(W::Einzahlungen), Betrag);
    b.betrag = static_cast<double>(CurrencyZuReal(Betrag));
    // Checked on the values it would write, before it writes any: a refusal leaves the file
    // as it was last saved.
    if (Abgelehnt(k,
                  Bereichsfehler({{kasse.Dateiname(), "Summe", b.summe},
                                  {kasse.Dateiname(), "Einzahlungen", b.gesamt}},
                                 k.region),
                  &kasse) ||
        Abgelehnt(k,
                  AbschlussBereichsfehler(kasse, b.zaehler.monat, stand.andere, b.summe,
                                          stand.Wert(W::Auszahlungen), k.region),
                  &kasse))
        return false;
    kasse.Buche(b);
    k.meldungen.Anzeige();
    return true;
}

} // namespace qvt
