// Withdrawals: the amount split into social and own part, booked on both sides; the preview.
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "booking/buchungen.h"
#include "store/wertschaden.h"

namespace qvt {

namespace {
constexpr const char* AktuelleDaten = "aktuelle Daten";
// Built once at start-up, so a withdrawal looks up its share without putting section and entry
// name together again.
const TSchluessel Sozialanteil(AktuelleDaten, "Sozialanteil");
} // namespace

// Splits the typed amount with the same BerechneAbsolutanteile a withdrawal uses and books
// nothing. The first text is the social part, the second the own part; both stay "---" when the
// text is no amount or the split is refused. The share is read from SozVerhältnisregler here,
// while a booking reads Sozialanteil.
std::pair<std::string, std::string> Vorschau(const TBuchungsKontext& k,
                                             const std::string& betragText) {
    std::pair<std::string, std::string> texte{"---", "---"};
    auto betrag = TextZuBetrag(betragText, k.region);
    if (!betrag) return texte;
    const Currency anteil =
        RealZuCurrency(k.dateien.Pakt().ReadFloat(AktuelleDaten, "SozVerhältnisregler", Fehlwert));
    Currency soz, eigen;
    if (BerechneAbsolutanteile(soz, eigen, *betrag, anteil)) {
        texte.first = RealText(static_cast<double>(CurrencyZuReal(soz)), k.region);
        texte.second = RealText(static_cast<double>(CurrencyZuReal(eigen)), k.region);
    }
    return texte;
}

bool TeilhaberAuszahlung(const TBuchungsKontext& k, TTeilhaberZiel& ziel, Currency Betrag,
                         TDateTime Datum) {
    // Emptied before any return: after a false result the script replay looks at whether a refusal
    // text is there, and one left by an earlier withdrawal would be taken for this one's.
    k.ablehnung.clear();
    const std::string& Teilhaber = ziel.name;
    // The result is kept in the target itself, so a script paying the same target again skips the
    // check.
    if (!ziel.nameGeprueft) {
        if (auto fehler = TeilhaberNameFehler(Teilhaber)) throw TQvtFehler(*fehler);
        ziel.nameGeprueft = true;
    }
    if (!k.teilhaber.Existiert(ziel)) {
        k.meldungen.Hinweis("Teilhaberdatei existiert nicht");
        return false;
    }
    const auto ini = k.teilhaber.Store(ziel); // done with on every path
    TTeilhaberKonto& t = *ini;
    using S = TTeilhaberKonto::TSumme;
    TIniStore& pakt = k.dateien.Pakt();
    const double sozialanteil = pakt.ReadFloat(Sozialanteil, Fehlwert);
    // Fehlwert alone does not tell a damaged entry from other causes, so the closer look is taken
    // only then. If it finds no damage, Fehlwert itself goes on into the split.
    if (sozialanteil == Fehlwert) [[unlikely]]
        if (auto schaden = WertSchaden(pakt, AktuelleDaten, "Sozialanteil", TZahlArt::Real))
            Beschaedigt(*schaden);
    const Currency anteil = RealZuCurrency(sozialanteil);
    Currency soz, eigen;
    bool gebucht = false;
    if (BerechneAbsolutanteile(soz, eigen, Betrag, anteil)) {
        k.dateien.Kasse(); // no withdrawal without an open cash file
        // Both new sums are worked out in locals first, so the account is still untouched if the
        // range check refuses them.
        const double summeAusz = UpdateRegelPlus(t.GepruefteSumme(S::Ausz), Betrag);
        const double summeEigen = UpdateRegelPlus(t.GepruefteSumme(S::Eigen), eigen);
        if (Abgelehnt(k, Bereichsfehler({{t.Dateiname(), "SummeAusz", summeAusz},
                                         {t.Dateiname(), "SummeEigen", summeEigen}},
                                        k.region)))
            return false; // before anything is saved
        t.SetzeSumme(S::Ausz, summeAusz);
        t.SetzeSumme(S::Eigen, summeEigen);
        t.SetzeAnzahl(TTeilhaberKonto::TAnzahl::Ausz,
                      Erhoeht(t.GepruefteAnzahl(TTeilhaberKonto::TAnzahl::Ausz), "AnzahlAusz"));
        t.Auszahlung(k.tag.Text(Datum, k.region), static_cast<double>(CurrencyZuReal(eigen)),
                     static_cast<double>(CurrencyZuReal(Betrag)));
        // The cash side is booked before the account is saved: if it refuses, the return skips
        // Speichern and the new sums never reach the partner's file.
        if (!KassenAuszahlung(k, k.buchMonat, Teilhaber, Betrag, eigen, Datum)) return false;
        gebucht = true;
    }
    t.Speichern(); // saved unchanged after a refused split
    TTeilhaberZugang::VorabMerken(ziel);
    return gebucht;
}

// Takes the opening state for the month and day, works out the new figures in a record and books
// it only once both range checks pass. False means that nothing was booked in the cash file.
bool KassenAuszahlung(const TBuchungsKontext& k, const std::string& Monat,
                      const std::string& Teilhaber, Currency Betrag, Currency Eigen,
                      TDateTime Datum) {
    TKassenKonto& kasse = k.dateien.Kasse();
    using W = TKassenKonto::TWert;
    using S = TKassenKonto::TSeite;
    const std::string& tag = k.tag.Text(Datum, k.region);
    const TKassenKonto::TStand stand = kasse.Stand(S::Ausgang, Monat, tag);
    TKassenKonto::TBuchungssatz b = stand.Satz(Teilhaber);
    const long double alt = stand.Wert(W::Summe);
    // Only the social part lowers the balance, as the own part is added back. Currency counts in
    // ten-thousandths, so the sum is done at that scale: balance 100, amount 30 and own part 10
    // give (1000000 - 300000 + 100000) / 10000 = 80.
    b.summe = static_cast<double>((alt * 10000.0L - static_cast<long double>(Betrag.raw) +
                                   static_cast<long double>(Eigen.raw)) /
                                  10000.0L);
    // Unlike the balance, this total grows by the full amount, own part included.
    b.gesamt = UpdateRegelPlus(stand.Wert(W::Auszahlungen), Betrag);
    b.eigenanteile = UpdateRegelPlus(stand.Wert(W::Eigenanteile), Eigen);
    b.betrag = static_cast<double>(CurrencyZuReal(Betrag));
    b.eigen = static_cast<double>(CurrencyZuReal(Eigen));
    // Checked on the values it would write, before it writes any: a refusal leaves the file
    // as it was last saved.
    if (Abgelehnt(k,
                  Bereichsfehler({{kasse.Dateiname(), "Summe", b.summe},
                                  {kasse.Dateiname(), "Auszahlungen", b.gesamt},
                                  {kasse.Dateiname(), "Eigenanteile", b.eigenanteile}},
                                 k.region),
                  &kasse) ||
        Abgelehnt(k,
                  AbschlussBereichsfehler(kasse, stand.andere, b.zaehler.monat, b.summe, b.gesamt,
                                          k.region),
                  &kasse))
        return false;
    kasse.Buche(b);
    k.meldungen.Anzeige();
    return true;
}

} // namespace qvt
