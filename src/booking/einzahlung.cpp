// Deposits: the partner side refuses a second deposit in the month, the cash side books it.
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "book/buch.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"

namespace qvt {

namespace {
constexpr const char* Zweiteinzahlung =
    "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";
} // namespace

TBefehlsErgebnis TBuch::BefehlEinzahlen(const std::string& teilhaber,
                                        const std::string& betragText) {
    const TBefehlsAufruf aufruf{AufrufText({"einzahlen", teilhaber, betragText}),
                                [&] {
                                    return "Einzahlung von " + BetragsText(betragText, region_) +
                                           " für " + teilhaber + " am " +
                                           DatumText(Heute(), region_);
                                },
                                0, "die Buchung"};
    return AlsEinheit(aufruf, [&] { return Einzahlen(teilhaber, betragText); });
}

TBefehlsErgebnis TBuch::Einzahlen(const std::string& teilhaber, const std::string& betragText) {
    using A = TBefehlsErgebnis::TArt;
    if (!MehrZeichenAls(teilhaber, 3))
        return {A::Still, "Der Teilhabername muss mehr als drei Zeichen haben."};
    if (auto fehler = TeilhaberNameFehler(teilhaber)) {
        Hinweis(*fehler);
        return {A::Abgelehnt, *fehler};
    }
    auto betrag = TextZuBetrag(betragText, region_);
    if (!betrag) return {A::Still, "Der Betrag \"" + betragText + "\" ist keine gültige Zahl."};
    // The amount is the pact's contribution, which the start read with the default 100: not
    // the contribution when the pact holds none that reads.
    if (PaktExistiert()) GepruefterReal(Pakt(), "aktuelle Daten", "Beitrag");
    TTeilhaberZiel* ziel = ZielAufloesen(teilhaber);
    if (!ziel) return {A::Abgelehnt, ablehnung_};
    if (!TeilhaberEinzahlung(*ziel, buchMonat_, *betrag, Heute()))
        return {A::Abgelehnt, ablehnung_, ziel->name};
    return {A::Ausgefuehrt, {}, ziel->name};
}

bool TBuch::TeilhaberEinzahlung(const std::string& Teilhaber, const std::string& Monat,
                                Currency Betrag, TDateTime Datum) {
    TTeilhaberZiel ziel{Teilhaber, TeilhaberDateiName(Teilhaber)};
    return TeilhaberEinzahlung(ziel, Monat, Betrag, Datum);
}

bool TBuch::TeilhaberEinzahlung(TTeilhaberZiel& ziel, const std::string& Monat, Currency Betrag,
                                TDateTime Datum) {
    const std::string& Teilhaber = ziel.name;
    if (!ziel.nameGeprueft) {
        if (auto fehler = TeilhaberNameFehler(Teilhaber)) throw TQvtFehler(*fehler);
        ziel.nameGeprueft = true;
    }
    KassenKonto(); // no deposit without an open cash file

    const bool existierte = TeilhaberExistiert(ziel);
    const auto ini = TeilhaberStore(ziel); // done with on every path
    TTeilhaberKonto& t = *ini;
    using S = TTeilhaberKonto::TSumme;
    using A = TTeilhaberKonto::TAnzahl;
    if (!existierte) t.Anlegen(Teilhaber);
    bool gebucht = false;
    // The month's first key: when it is free, it is the first free one the booking takes.
    const std::string schluessel = Monat + "_1";
    if (t.HatEinzahlung(schluessel)) {
        ablehnung_ = Zweiteinzahlung;
        Hinweis(Zweiteinzahlung);
    } else {
        const double summeEinz = UpdateRegelPlus(t.GepruefteSumme(S::Einz), Betrag);
        // Refused before anything is saved: a new partner's file is not made either.
        if (Abgelehnt(Bereichsfehler({{t.Dateiname(), "SummeEinz", summeEinz}}, region_)))
            return false;
        t.SetzeSumme(S::Einz, summeEinz);
        t.SetzeAnzahl(A::Einz, Erhoeht(t.GepruefteAnzahl(A::Einz), "AnzahlEinz"));
        t.Einzahlung(schluessel, static_cast<double>(CurrencyZuReal(Betrag)));
        if (!KassenEinzahlung(buchMonat_, Teilhaber, Betrag, Datum)) return false;
        gebucht = true;
    }
    t.Speichern(); // also after the refusal, so a new file keeps its zero block
    VorabMerken(ziel);
    return gebucht;
}

bool TBuch::KassenEinzahlung(const std::string& Monat, const std::string& Teilhaber,
                             Currency Betrag, TDateTime Datum) {
    TKassenKonto& k = KassenKonto();
    using W = TKassenKonto::TWert;
    using S = TKassenKonto::TSeite;
    const std::string& tag = TagText(Datum);
    const TKassenKonto::TStand stand = k.Stand(S::Eingang, Monat, tag);
    TKassenKonto::TBuchungssatz b = stand.Satz(Teilhaber);
    b.summe = UpdateRegelPlus(stand.Wert(W::Summe), Betrag);
    b.gesamt = UpdateRegelPlus(stand.Wert(W::Einzahlungen), Betrag);
    b.betrag = static_cast<double>(CurrencyZuReal(Betrag));
    // Checked on the values it would write, before it writes any: a refusal leaves the file
    // as it was last saved.
    if (Abgelehnt(Bereichsfehler({{k.Dateiname(), "Summe", b.summe},
                                  {k.Dateiname(), "Einzahlungen", b.gesamt}},
                                 region_),
                  &k) ||
        Abgelehnt(AbschlussBereichsfehler(k, b.zaehler.monat, stand.andere, b.summe,
                                          stand.Wert(W::Auszahlungen), region_),
                  &k))
        return false;
    k.Buche(b);
    Anzeige();
    return true;
}

} // namespace qvt
