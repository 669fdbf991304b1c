// Booking script replay: pact creation, dates, deposits, withdrawals and closings, line by line.
#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "book/buch.h"
#include "book/korrektur.h"
#include "fs/dateisystem.h"
#include "fs/eintrag.h"
#include "fs/lesedatei.h"
#include "script/kommatext.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <exception>

namespace qvt {

namespace {

[[noreturn]] void SkriptFehler(const std::string& name, int fehler) {
    switch (fehler) {
    case ENOENT: {
        // A missing folder on the way is an invalid name, a missing file in it is not found.
        auto pos = name.rfind('/');
        if (pos != std::string::npos && pos > 0 &&
            Eintrag(name.substr(0, pos), true).art != TEintragsArt::Ordner)
            throw TQvtFehler("Ungültiger Dateiname");
        throw TQvtFehler("Datei nicht gefunden");
    }
    case ENOTDIR:
    case ENAMETOOLONG:
        throw TQvtFehler("Ungültiger Dateiname");
    case EACCES:
    case EPERM:
    case EISDIR: // a folder opens, but cannot be read as a file
        throw TQvtFehler("Dateizugriff verweigert");
    default:
        throw TQvtFehler("E/A-Fehler " + std::to_string(fehler));
    }
}

// A FIFO would block the replay for ever while it holds the book, a device never end.
[[noreturn]] void KeineSkriptdatei(const std::string& name, TEintragsArt art) {
    throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) +
                     "\" ist keine gewöhnliche Datei, sondern " + ArtText(art));
}

bool Lesbar(const TEintrag& e) {
    return e.art == TEintragsArt::Datei || e.art == TEintragsArt::Ordner;
}

std::string LiesSkript(const std::string& name) {
    if (name.empty()) SkriptFehler(name, ENOENT);
    if (const TEintrag e = Eintrag(name, true); e.Da() && !Lesbar(e)) KeineSkriptdatei(name, e.art);
    // Not blocking, should a FIFO have taken the file's place since.
    const TLesedatei datei(name);
    if (!datei.Offen()) SkriptFehler(name, datei.Fehler());
    std::string inhalt;
    const TEintrag e = datei.Eintrag();
    if (e.Da() && !Lesbar(e)) KeineSkriptdatei(name, e.art);
    auto zuGross = [&](unsigned long long bytes) {
        throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) + "\" ist " +
                         ZuGrossGrund(bytes));
    };
    const bool gewoehnlich = e.Da() && e.art == TEintragsArt::Datei;
    if (gewoehnlich && e.groesse > GroessteDatei) zuGross(e.groesse);
    if (gewoehnlich && e.groesse > 0)
        inhalt.reserve(static_cast<std::size_t>(e.groesse)); // read in place of growing
    const int f = datei.LiesBisEnde(GroessteDatei, inhalt);
    if (f < 0) zuGross(inhalt.size()); // it grew while it was read
    if (f != 0) SkriptFehler(name, f);
    return inhalt;
}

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

// Editors on these desktops save a script as UTF-8, with or without a byte-order mark: a
// script that is valid UTF-8 and has a byte from 80 on is read as UTF-8 (without its mark),
// any other as Windows-1252, which every byte is.
TSkriptZeilen SkriptZeilenAus(std::string_view bytes) {
    // A script of ASCII alone reads the same either way: as UTF-8 its lines need no conversion.
    if (NurAscii(bytes)) return TSkriptZeilen(bytes, true);
    const bool utf8 = IstUtf8(bytes);
    if (utf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return TSkriptZeilen(bytes, utf8);
}

} // namespace

TBefehlsErgebnis TBuch::BefehlAutobuchen(const std::string& dateiname, TAutobuchenBilanz* bilanz) {
    TAufzeichnung a;
    a.zeit = ProtokollZeit(ui_.Jetzt());
    a.aufruf = AufrufText({"autobuchen", dateiname});
    if (PaktExistiert()) {
        const TBefehlsErgebnis e{
            TBefehlsErgebnis::TArt::Still,
            "Ein Buchungsskript kann nur ausgeführt werden, solange kein Pakt existiert."};
        ProtokollEintrag(a.zeit, std::nullopt, a.aufruf, ErgebnisText(e), {});
        return e;
    }
    const auto schraeg = dateiname.rfind('/');
    a.beschreibung = "Buchungsskript \"" +
                     (schraeg == std::string::npos ? dateiname : dateiname.substr(schraeg + 1)) +
                     "\"";
    laufend_ = std::move(a);
    laufendProtokolliert_ = false;
    TAutobuchenBilanz b;
    try {
        b = Autobuchen(dateiname);
    } catch (...) {
        // A replay that booked the lines before its error has logged that already.
        if (laufendProtokolliert_)
            laufend_.reset();
        else
            ProtokolliereLaufendenFehler(std::current_exception());
        throw;
    }
    laufend_.reset();
    if (bilanz) *bilanz = b;
    return {};
}

TAutobuchenBilanz TBuch::Autobuchen(const std::string& FileName) {
    // One unit for the whole script: every line saves into memory, and the book's files are
    // written once at the end. An error in a line leaves the lines before it booked and
    // nothing of its own: the unit is dropped and those lines run again into a fresh one.
    const bool aussen = !tx_.InEinheit();
    if (aussen) heute_ = ui_.Heute();
    meldungen_.AnzeigeAus(true);
    std::size_t zeile = 0;
    bool inZeilen = true;
    TAutobuchenBilanz bilanz;
    try {
        const std::string bytes = LiesSkript(FileName);
        TSkriptZeilen zeilen = SkriptZeilenAus(bytes);
        const std::size_t anzahl = zeilen.Anzahl();
        tx_.Beginne();
        try {
            bilanz = AutobuchenZeilen(zeilen, anzahl, anzahl, zeile);
            inZeilen = false;
            if (laufend_ && aussen) {
                laufend_->abschluesse = bilanz.abschluesse;
                tx_.Aufzeichnen(*laufend_);
            }
            tx_.Festschreiben();
        } catch (...) {
            auto fehler = std::current_exception();
            Zuruecksetzen(true);
            if (inZeilen && zeile > 0 && aussen && !zeilenweise_) {
                meldungen_.Stumm(true);
                try {
                    std::size_t wieder = 0;
                    tx_.Beginne();
                    const TAutobuchenBilanz davor = AutobuchenZeilen(zeilen, anzahl, zeile, wieder);
                    if (laufend_) {
                        // One line for the whole replay: what it booked, and where it ended.
                        laufend_->abschluesse = davor.abschluesse;
                        laufend_->ergebnis = FehlerText(fehler) + " (Zeile " +
                                             std::to_string(zeile + 1) +
                                             "; die Zeilen davor sind gebucht)";
                        tx_.Aufzeichnen(*laufend_);
                    }
                    tx_.Festschreiben();
                    laufendProtokolliert_ = laufend_.has_value();
                } catch (...) {
                    Zuruecksetzen(true); // the first error is the one to report
                }
                meldungen_.Stumm(false);
            }
            std::rethrow_exception(fehler);
        }
    } catch (...) {
        meldungen_.AnzeigeAus(false);
        if (aussen) heute_.reset();
        throw;
    }
    meldungen_.AnzeigeAus(false);
    if (aussen) heute_.reset();
    Anzeige();
    return bilanz;
}

TAutobuchenBilanz TBuch::AutobuchenZeilen(TSkriptZeilen& zeilen, std::size_t anzahl,
                                          std::size_t bis, std::size_t& zeile) {
    TAutobuchenBilanz bilanz;
    TDateTime datum = Heute();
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
        const TDateTime heute = Heute();
        const auto heuteBits = std::bit_cast<std::uint64_t>(heute);
        if (datumHeute == heuteBits && datumText == text) return datumWert;
        auto d = TextZuDatumZeit(text, region_, heute);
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
        if (!meldungen_.Stumm()) ui_.Uebersprungen(nr, grund);
    };

    // The partner a line names; null when it names none, the line skipped or its notice shown.
    // A name a replay has resolved before passed its check then.
    auto zielFuer = [&](std::size_t nr, std::string_view teilhaber) -> TTeilhaberZiel* {
        if (TTeilhaberZiel* bekannt = BekanntesZiel(teilhaber)) return bekannt;
        if (auto fehler = TeilhaberNameFehler(teilhaber)) {
            ueberspringen(nr, *fehler);
            return nullptr;
        }
        return ZielAufloesen(std::string(teilhaber)); // a notice says why not
    };

    // The partner stores stay open through the lines: closed before the unit is written or
    // dropped, whichever way the lines end. Not so line by line, where every line commits.
    teilhaber_.Wiedergabe(!zeilenweise_);
    struct TSchliessen {
        TBuch& buch;
        ~TSchliessen() {
            buch.skriptZeile_ = 0;
            buch.TeilhaberStoresSchliessen();
        }
    } schliessen{*this};

    TZeilenItems item(zeilen.Utf8());
    for (std::size_t i = 0; i < ende; ++i) {
        zeile = i;
        if (zeilenweise_ && i > 0) {
            tx_.Festschreiben();
            tx_.Beginne();
        }
        if (!meldungen_.Stumm()) ui_.Fortschritt(i, anzahl);
        const std::size_t nr = i + 1;
        skriptZeile_ = nr;
        std::string_view text;
        zeilen.Naechste(text);
        item.Lies(text);
        if (item.Anzahl() == 0) continue;
        const std::string_view wort = item[0];
        if (wort == "NeuPakt") {
            datum = zuDatum(item[1]);
            PaktNeu(datum);
            datumHeute.reset();
        } else if (wort == "Datum") {
            datum = zuDatum(item[1]);
        } else if (wort == "Einzahlg") {
            const std::string_view teilhaber = item[1];
            if (!MehrZeichenAls(teilhaber, 3)) {
                ueberspringen(nr, "Teilhabername \"" + std::string(teilhaber) +
                                      "\" hat höchstens drei Zeichen");
                continue;
            }
            const std::string_view betragText = item[2];
            auto betrag = TextZuBetrag(betragText, region_);
            if (!betrag) {
                ueberspringen(nr,
                              "Betrag \"" + std::string(betragText) + "\" ist keine gültige Zahl");
                continue;
            }
            TTeilhaberZiel* ziel = zielFuer(nr, teilhaber);
            if (ziel && TeilhaberEinzahlung(*ziel, buchMonat_, *betrag, datum)) {
                ++bilanz.buchungen;
                ++bilanz.einzahlungen;
            }
        } else if (wort == "Auszahlg") {
            TTeilhaberZiel* ziel = zielFuer(nr, item[1]);
            if (!ziel) continue;
            if (!TeilhaberExistiert(*ziel)) {
                ueberspringen(nr, "Teilhaber \"" + ziel->name + "\" hat keine Datei");
                continue;
            }
            const std::string_view betragText = item[2];
            auto betrag = TextZuBetrag(betragText, region_);
            if (!betrag) {
                ueberspringen(nr,
                              "Betrag \"" + std::string(betragText) + "\" ist keine gültige Zahl");
                continue;
            }
            if (TeilhaberAuszahlung(*ziel, *betrag, datum)) {
                ++bilanz.buchungen;
                ++bilanz.auszahlungen;
            } else if (ablehnung_.empty()) // else the refusal's notice has said why
                ueberspringen(nr, "Aufteilung abgelehnt: Betrag oder Sozialanteil außerhalb der "
                                  "Grenzen");
        } else if (wort == "Monatsab") {
            Monatsabschluss(std::string(item[1]), datum);
            ++bilanz.abschluesse;
            tx_.Ruhepunkt(); // the months before the one just closed are mostly done with
        } else {
            ueberspringen(nr, "unbekanntes Schlüsselwort \"" + std::string(wort) + "\"");
        }
    }
    skriptZeile_ = 0;
    if (!meldungen_.Stumm()) ui_.Fortschritt(anzahl, anzahl);
    // The month still open goes back to a store, which the book keeps after the replay.
    KassenIni();
    return bilanz;
}

} // namespace qvt
