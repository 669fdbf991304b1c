#pragma once
// The loop of a replay, for SpieleZeilen and for a side of the book whose calls it makes
// directly: the book's own, a final class, so that a booking costs no call through a table.
#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "script/autobuchen.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvt {

// The items of a script line as UTF-8, split into storage kept from line to line: converted
// once, as few lines have a byte from 80 on.
class TZeilenItems {
public:
    explicit TZeilenItems(bool utf8) : utf8_(utf8) {}
    void Lies(std::string_view zeile) {
        KommaText(zeile, teile_);
        if (utf8_) return;
        sichten_.clear();
        for (std::size_t i = 0; i < teile_.Anzahl(); ++i)
            sichten_.push_back(teile_[i]);
        if (umgewandelt_.size() < sichten_.size()) umgewandelt_.resize(sichten_.size());
        for (std::size_t i = 0; i < sichten_.size(); ++i)
            if (!NurAscii(sichten_[i])) sichten_[i] = umgewandelt_[i] = Cp1252ZuUtf8(sichten_[i]);
    }
    std::size_t Anzahl() const { return teile_.Anzahl(); }
    std::string_view operator[](std::size_t i) const {
        if (i >= Anzahl())
            throw TQvtFehler("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
        return utf8_ ? teile_[i] : sichten_[i];
    }

private:
    bool utf8_;
    TKommaTeile teile_;
    std::vector<std::string_view> sichten_; // of a single-byte script: with the conversions
    std::vector<std::string> umgewandelt_;  // by the items' places
};

// SpieleZeilen on buch, a TSkriptBuch.
template <class TBuchSeite>
TAutobuchenBilanz SpieleZeilenAuf(TSkriptZeilen& zeilen, std::size_t bis, TBuchSeite& buch,
                                  std::size_t& zeile) {
    using F = TSkriptBuch::TFolge;
    TAutobuchenBilanz bilanz;
    const std::size_t anzahl = zeilen.Anzahl();
    const TRegion& region = buch.Region();
    TDateTime datum = buch.Heute();
    bilanz.zeilen = anzahl;
    const std::size_t ende = std::min(bis, anzahl);
    zeilen.VonVorn();

    // The last date read, by its text and today's date, against which a date text is read: a
    // script dates line after line alike. Dropped when a new pact may read dates in another
    // form.
    std::string datumText;
    std::optional<std::uint64_t> datumHeute;
    TDateTime datumWert = 0;
    auto zuDatum = [&](std::string_view text) {
        const TDateTime heute = buch.Heute();
        const auto heuteBits = std::bit_cast<std::uint64_t>(heute);
        if (datumHeute == heuteBits && datumText == text) return datumWert;
        auto d = TextZuDatumZeit(text, region, heute);
        if (!d)
            throw TQvtFehler("'" + std::string(text) +
                             "' ist keine gültige Datums- und Uhrzeitangabe");
        datumText.assign(text);
        datumHeute = heuteBits;
        datumWert = *d;
        return *d;
    };
    auto ueberspringen = [&](std::size_t nr, const std::string& grund) {
        ++bilanz.uebersprungen;
        buch.Uebersprungen(nr, grund);
    };
    // The partner a line names; false when it names none, the line skipped or a notice shown.
    auto teilhaber = [&](std::size_t nr, std::string_view name, bool mitDatei) {
        const std::optional<std::string> grund = buch.Teilhaber(name, mitDatei);
        if (grund && !grund->empty()) ueberspringen(nr, *grund);
        return !grund;
    };

    TZeilenItems item(zeilen.Utf8());
    for (std::size_t i = 0; i < ende; ++i) {
        zeile = i;
        const std::size_t nr = i + 1;
        buch.Zeile(nr, anzahl);
        std::string_view text;
        zeilen.Naechste(text);
        item.Lies(text);
        if (item.Anzahl() == 0) continue;
        const std::string_view wort = item[0];
        if (wort == "NeuPakt") {
            datum = zuDatum(item[1]);
            buch.NeuPakt(datum);
            datumHeute.reset();
        } else if (wort == "Datum") {
            datum = zuDatum(item[1]);
        } else if (wort == "Einzahlg") {
            const std::string_view name = item[1];
            if (!MehrZeichenAls(name, 3)) {
                ueberspringen(nr, "Teilhabername \"" + std::string(name) +
                                      "\" hat höchstens drei Zeichen");
                continue;
            }
            const std::string_view betragText = item[2];
            auto betrag = TextZuBetrag(betragText, region);
            if (!betrag) {
                ueberspringen(nr,
                              "Betrag \"" + std::string(betragText) + "\" ist keine gültige Zahl");
                continue;
            }
            if (teilhaber(nr, name, false) && buch.Einzahlung(*betrag, datum) == F::Gebucht) {
                ++bilanz.buchungen;
                ++bilanz.einzahlungen;
            }
        } else if (wort == "Auszahlg") {
            if (!teilhaber(nr, item[1], true)) continue;
            const std::string_view betragText = item[2];
            auto betrag = TextZuBetrag(betragText, region);
            if (!betrag) {
                ueberspringen(nr,
                              "Betrag \"" + std::string(betragText) + "\" ist keine gültige Zahl");
                continue;
            }
            const F folge = buch.Auszahlung(*betrag, datum);
            if (folge == F::Gebucht) {
                ++bilanz.buchungen;
                ++bilanz.auszahlungen;
            } else if (folge == F::Abgelehnt) // else the refusal's notice has said why
                ueberspringen(nr, "Aufteilung abgelehnt: Betrag oder Sozialanteil außerhalb der "
                                  "Grenzen");
        } else if (wort == "Monatsab") {
            buch.Monatsabschluss(std::string(item[1]), datum);
            ++bilanz.abschluesse;
            buch.Ruhepunkt();
        } else {
            ueberspringen(nr, "unbekanntes Schlüsselwort \"" + std::string(wort) + "\"");
        }
    }
    buch.Ende(anzahl);
    return bilanz;
}

} // namespace qvt
