// Month-end closing: fees, share adaptation, the month's result, and the next month opened.
#include "closing/monatsabschluss.h"

#include "book/buch.h"
#include "store/fehler.h"

namespace qvt {

namespace {

// The first n characters (not bytes) of a UTF-8 text, from character position 'ab'.
std::string Zeichen(const std::string& text, std::size_t ab, std::size_t n) {
    std::size_t pos = 0, zeichen = 0, start = std::string::npos;
    for (; pos <= text.size(); ++pos) {
        const bool grenze =
            pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
        if (!grenze) continue;
        if (zeichen == ab) start = pos;
        if (zeichen == ab + n || pos == text.size()) break;
        ++zeichen;
    }
    if (start == std::string::npos) return {};
    return text.substr(start, pos - start);
}

std::int32_t AlsInteger(const std::string& text) {
    auto wert = TextZuInteger(text);
    if (!wert) throw TQvtFehler("'" + text + "' ist kein gültiger Integerwert");
    return *wert;
}

} // namespace

std::string FolgeMonat(const std::string& Monat) {
    std::int32_t y = AlsInteger(Zeichen(Monat, 0, 4));
    std::int32_t m = AlsInteger(Zeichen(Monat, 4, 2));
    if (m >= 12) {
        y += 1;
        m = 1;
    } else {
        m += 1;
    }
    std::string mm = std::to_string(m);
    if (mm.size() == 1) mm = "0" + mm;
    return std::to_string(y) + mm;
}

TBefehlsErgebnis TBuch::BefehlMonatAbschliessen() {
    // After an error the unit shows the book as it was before the closing.
    const TBefehlsAufruf aufruf{"monat-abschliessen",
                                [&] { return "Monatsabschluß " + buchMonat_; }, 1,
                                "der Monatsabschluss"};
    TBefehlsErgebnis ergebnis = AlsEinheit(aufruf, [&] {
        TBefehlsErgebnis e;
        if (ui_.Frage("Den Monat " + buchMonat_ + " abschließen?", "Monatsabschluß"))
            Monatsabschluss(buchMonat_, Heute());
        else
            e.art = TBefehlsErgebnis::TArt::Abgebrochen;
        return e;
    });
    Anzeige();
    return ergebnis;
}

void TBuch::Monatsabschluss(const std::string& Abschlussmonat, TDateTime Datum) {
    Anwaltshonorare(buchMonat_, Datum);
    SozialanteilAnpassen(Abschlussmonat);

    TKassenKonto& alt = KassenKonto();
    using W = TKassenKonto::TWert;
    using B = TKassenKonto::TBereich;
    const Currency sn = RealZuCurrency(alt.GepruefterWert(W::Summe));
    // Absent in a pact's first month; there but not a number, it is no balance to compare.
    const double vormonat = alt.GepruefterWert(W::SummeVormonat, false);
    if (vormonat != Fehlwert) {
        alt.SchreibeReal(B::Kasse, "Kassengewinn",
                         static_cast<double>((static_cast<long double>(sn.raw) -
                                              static_cast<long double>(vormonat) * 10000.0L) /
                                             10000.0L));
        const TVerbunden zaehler("Eingangsbuchungen", buchMonat_);
        const double einBuchungen = alt.LiesReal(B::Kasse, zaehler, 0);
        if (einBuchungen == 0)
            if (auto schaden = alt.Schaden(B::Kasse, zaehler, TZahlArt::Real, false))
                Beschaedigt(*schaden);
        if (einBuchungen > 0)
            alt.SchreibeReal(B::Kasse, "MittlererKassengewinn",
                             static_cast<double>(static_cast<long double>(vormonat) /
                                                 static_cast<long double>(einBuchungen)));
    }
    alt.Speichern();

    buchMonat_ = FolgeMonat(buchMonat_);
    KassendateiAuf(buchMonat_, Heute());

    // Through the month's cash account: a replay keeps the new month in the file's own form.
    TKassenKonto& neu = KassenKonto();
    const double uebertrag = static_cast<double>(CurrencyZuReal(sn));
    neu.SetzeWert(TKassenKonto::TWert::SummeVormonat, uebertrag);
    neu.SetzeWert(TKassenKonto::TWert::Summe, uebertrag);
    neu.Speichern();

    Pakt().WriteString("aktuelle Daten", "Buchungsmonat", buchMonat_);
    Pakt().UpdateFile();
}

} // namespace qvt
