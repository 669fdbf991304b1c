// Withdrawals: the amount split into social and own part, booked on both sides; the preview.
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "book/buch.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"

namespace qvt {

namespace {
constexpr const char* AktuelleDaten = "aktuelle Daten";
const TSchluessel Sozialanteil(AktuelleDaten, "Sozialanteil");
} // namespace

TBefehlsErgebnis TBuch::BefehlAuszahlen(const std::string& teilhaber,
                                        const std::string& betragText) {
    const TBefehlsAufruf aufruf{AufrufText({"auszahlen", teilhaber, betragText}),
                                [&] {
                                    return "Auszahlung von " + BetragsText(betragText, region_) +
                                           " an " + teilhaber + " am " +
                                           DatumText(Heute(), region_);
                                },
                                0, "die Buchung"};
    return AlsEinheit(aufruf, [&] { return Auszahlen(teilhaber, betragText); });
}

TBefehlsErgebnis TBuch::Auszahlen(const std::string& teilhaber, const std::string& betragText) {
    using A = TBefehlsErgebnis::TArt;
    if (auto fehler = TeilhaberNameFehler(teilhaber)) {
        Hinweis(*fehler);
        return {A::Abgelehnt, *fehler};
    }
    TTeilhaberZiel* ziel = ZielAufloesen(teilhaber);
    if (!ziel) return {A::Abgelehnt, ablehnung_};
    const std::string name = ziel->name;
    if (!TeilhaberExistiert(*ziel)) {
        Hinweis("Dieser Teilhaber existiert nicht.");
        return {A::Abgelehnt, "Dieser Teilhaber existiert nicht.", name};
    }
    auto betrag = TextZuBetrag(betragText, region_);
    if (!betrag)
        return {A::Still, "Der Betrag \"" + betragText + "\" ist keine gültige Zahl.", name};
    if (!ui_.Frage("Ist der Eigenanteil auf dem Bankkonto?", "Leistungsbuchung"))
        return {A::Abgebrochen, {}, name};
    if (!TeilhaberAuszahlung(*ziel, *betrag, Heute())) {
        if (!ablehnung_.empty()) return {A::Abgelehnt, ablehnung_, name};
        return {A::Still,
                "Die Auszahlung wurde nicht gebucht: Betrag oder Sozialanteil liegen "
                "außerhalb der Grenzen der Aufteilung.",
                name};
    }
    return {A::Ausgefuehrt, {}, name};
}

std::pair<std::string, std::string> TBuch::Vorschau(const std::string& betragText) const {
    std::pair<std::string, std::string> texte{"---", "---"};
    auto betrag = TextZuBetrag(betragText, region_);
    if (!betrag) return texte;
    const Currency anteil =
        RealZuCurrency(Pakt().ReadFloat(AktuelleDaten, "SozVerhältnisregler", Fehlwert));
    Currency soz, eigen;
    if (BerechneAbsolutanteile(soz, eigen, *betrag, anteil)) {
        texte.first = RealText(static_cast<double>(CurrencyZuReal(soz)), region_);
        texte.second = RealText(static_cast<double>(CurrencyZuReal(eigen)), region_);
    }
    return texte;
}

bool TBuch::TeilhaberAuszahlung(const std::string& Teilhaber, Currency Betrag, TDateTime Datum) {
    TTeilhaberZiel ziel{Teilhaber, TeilhaberDateiName(Teilhaber)};
    return TeilhaberAuszahlung(ziel, Betrag, Datum);
}

bool TBuch::TeilhaberAuszahlung(TTeilhaberZiel& ziel, Currency Betrag, TDateTime Datum) {
    ablehnung_.clear();
    const std::string& Teilhaber = ziel.name;
    if (!ziel.nameGeprueft) {
        if (auto fehler = TeilhaberNameFehler(Teilhaber)) throw TQvtFehler(*fehler);
        ziel.nameGeprueft = true;
    }
    if (!TeilhaberExistiert(ziel)) {
        Hinweis("Teilhaberdatei existiert nicht");
        return false;
    }
    const auto ini = TeilhaberStore(ziel); // done with on every path
    TTeilhaberKonto& t = *ini;
    using S = TTeilhaberKonto::TSumme;
    const double sozialanteil = Pakt().ReadFloat(Sozialanteil, Fehlwert);
    if (sozialanteil == Fehlwert) [[unlikely]]
        if (auto schaden = WertSchaden(Pakt(), AktuelleDaten, "Sozialanteil", TZahlArt::Real))
            Beschaedigt(*schaden);
    const Currency anteil = RealZuCurrency(sozialanteil);
    Currency soz, eigen;
    bool gebucht = false;
    if (BerechneAbsolutanteile(soz, eigen, Betrag, anteil)) {
        KassenKonto(); // no withdrawal without an open cash file
        const double summeAusz = UpdateRegelPlus(t.GepruefteSumme(S::Ausz), Betrag);
        const double summeEigen = UpdateRegelPlus(t.GepruefteSumme(S::Eigen), eigen);
        if (Abgelehnt(Bereichsfehler({{t.Dateiname(), "SummeAusz", summeAusz},
                                      {t.Dateiname(), "SummeEigen", summeEigen}},
                                     region_)))
            return false; // before anything is saved
        t.SetzeSumme(S::Ausz, summeAusz);
        t.SetzeSumme(S::Eigen, summeEigen);
        t.SetzeAnzahl(TTeilhaberKonto::TAnzahl::Ausz,
                      Erhoeht(t.GepruefteAnzahl(TTeilhaberKonto::TAnzahl::Ausz), "AnzahlAusz"));
        t.Auszahlung(TagText(Datum), static_cast<double>(CurrencyZuReal(eigen)),
                     static_cast<double>(CurrencyZuReal(Betrag)));
        if (!KassenAuszahlung(buchMonat_, Teilhaber, Betrag, eigen, Datum)) return false;
        gebucht = true;
    }
    t.Speichern(); // saved unchanged after a refused split
    VorabMerken(ziel);
    return gebucht;
}

bool TBuch::KassenAuszahlung(const std::string& Monat, const std::string& Teilhaber,
                             Currency Betrag, Currency Eigen, TDateTime Datum) {
    TKassenKonto& k = KassenKonto();
    using W = TKassenKonto::TWert;
    using S = TKassenKonto::TSeite;
    const std::string& tag = TagText(Datum);
    const TKassenKonto::TStand stand = k.Stand(S::Ausgang, Monat, tag);
    TKassenKonto::TBuchungssatz b = stand.Satz(Teilhaber);
    const long double alt = stand.Wert(W::Summe);
    b.summe = static_cast<double>((alt * 10000.0L - static_cast<long double>(Betrag.raw) +
                                   static_cast<long double>(Eigen.raw)) /
                                  10000.0L);
    b.gesamt = UpdateRegelPlus(stand.Wert(W::Auszahlungen), Betrag);
    b.eigenanteile = UpdateRegelPlus(stand.Wert(W::Eigenanteile), Eigen);
    b.betrag = static_cast<double>(CurrencyZuReal(Betrag));
    b.eigen = static_cast<double>(CurrencyZuReal(Eigen));
    // Checked on the values it would write, before it writes any: a refusal leaves the file
    // as it was last saved.
    if (Abgelehnt(Bereichsfehler({{k.Dateiname(), "Summe", b.summe},
                                  {k.Dateiname(), "Auszahlungen", b.gesamt},
                                  {k.Dateiname(), "Eigenanteile", b.eigenanteile}},
                                 region_),
                  &k) ||
        Abgelehnt(
            AbschlussBereichsfehler(k, stand.andere, b.zaehler.monat, b.summe, b.gesamt, region_),
            &k))
        return false;
    k.Buche(b);
    Anzeige();
    return true;
}

} // namespace qvt
