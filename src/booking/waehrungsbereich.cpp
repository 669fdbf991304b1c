// The range of Currency: a booking that would take the book beyond it is refused before it
// writes, since every closing from then on would fail converting the balance.
#include "booking/buchungen.h"

#include <cmath>

namespace qvt {

namespace {

// Well within the range: no rounding needed to tell. Every booking asks this of a handful of
// values, and rounding in extended precision is slow.
constexpr long double Sicher = 9e14L;

bool Innerhalb(long double v) {
    return std::fabs(v) < Sicher || ImWaehrungsbereich(v);
}

// A value as the file will hold it, and as the closing reads it back: its real-value text of 15
// significant digits, which near the bound may lie a unit beyond the value. Well within, the
// text lies within half a unit of the value, so only values near the bound are written out.
double AlsGespeichert(double v, const TRegion& r) {
    if (std::fabs(v) < static_cast<double>(Sicher)) return v;
    return TextZuReal(RealText(v, r), r).value_or(v);
}

// The same for a value as a file holds it, mostly without extended precision: the bound is a
// double as well, so the comparison is the same.
bool Innerhalb(double v, const TRegion& r) {
    return std::fabs(v) < static_cast<double>(Sicher) || ImWaehrungsbereich(AlsGespeichert(v, r));
}

} // namespace

std::optional<std::string> Bereichsfehler(std::initializer_list<TBuchungswert> werte,
                                          const TRegion& r) {
    for (const TBuchungswert& w : werte) {
        // The value as the file holds it: a double, written as its text.
        const double wert = static_cast<double>(w.wert);
        if (Innerhalb(wert, r)) continue;
        const double gespeichert = AlsGespeichert(wert, r);
        return "Die Buchung wird nicht ausgeführt: \"" + std::string(w.schluessel) + "\" in \"" +
               std::string(w.datei) + "\" käme" +
               (w.imAbschluss ? " beim nächsten Monatsabschluss" : "") + " auf " +
               RealText(gespeichert, r) +
               " und läge außerhalb des Währungsbereichs (±922337203685477" + r.DezimalTrenner +
               "5807).";
    }
    return std::nullopt;
}

std::optional<std::string> AbschlussBereichsfehler(const TKassenKonto& kasse, std::int64_t nEin,
                                                   std::int64_t nAus, double summe,
                                                   double auszahlungen, const TRegion& r) {
    // As the fee settlement computes them: the rates the month was opened with.
    const double satzEin = kasse.Honorar(TKassenKonto::TSeite::Eingang);
    const double satzAus = kasse.Honorar(TKassenKonto::TSeite::Ausgang);
    // A bound of the fees first: mostly it shows that nothing comes near the range. In double
    // precision, which every booking can afford: its rounding is far inside the bound's tenth
    // of a percent, and what it does not clear goes the exact way below.
    const double schranke = (std::fabs(static_cast<double>(nEin)) * std::fabs(satzEin) +
                             std::fabs(static_cast<double>(nAus)) * std::fabs(satzAus)) *
                            1.001;
    if (schranke + std::fabs(summe) < static_cast<double>(Sicher) &&
        schranke + std::fabs(auszahlungen) < static_cast<double>(Sicher))
        return std::nullopt;
    const long double rEin = satzEin;
    const long double rAus = satzAus;
    if (!Innerhalb(rEin) || !Innerhalb(rAus)) return std::nullopt;
    // Each as the closing reads it back from its file: the fees from the fee file, the totals
    // as the booking leaves them in the cash file.
    const double ein = AlsGespeichert(
        static_cast<double>(static_cast<long double>(nEin) *
                            static_cast<long double>(RealZuCurrency(rEin).raw) / 10000.0L),
        r);
    const double aus = AlsGespeichert(
        static_cast<double>(static_cast<long double>(nAus) *
                            static_cast<long double>(RealZuCurrency(rAus).raw) / 10000.0L),
        r);
    const double gesamt =
        AlsGespeichert(static_cast<double>(static_cast<long double>(aus) + ein), r);
    const std::string_view datei = kasse.Dateiname();
    return Bereichsfehler(
        {{datei, "Honorare gesamt", gesamt, true},
         {datei, "Summe", static_cast<long double>(AlsGespeichert(summe, r)) - gesamt, true},
         {datei, "Auszahlungen", static_cast<long double>(gesamt) + AlsGespeichert(auszahlungen, r),
          true}},
        r);
}

bool Abgelehnt(const TBuchungsKontext& k, const std::optional<std::string>& grund,
               TKassenKonto* kasse) {
    if (!grund) return false;
    if (kasse) kasse->Verwerfen();
    k.ablehnung = *grund;
    k.meldungen.Hinweis(*grund);
    return true;
}

} // namespace qvt
