// Booking script replay: pact creation, dates, deposits, withdrawals and closings, line by line.
#include "script/autobuchen.h"

#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "fs/dateisystem.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

[[noreturn]] void SkriptFehler(const std::string& name, int fehler) {
    switch (fehler) {
    case ENOENT: {
        // A missing folder on the way is an invalid name, a missing file in it is not found.
        auto pos = name.rfind('/');
        struct stat st;
        if (pos != std::string::npos && pos > 0 &&
            !(::stat(name.substr(0, pos).c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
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
[[noreturn]] void KeineSkriptdatei(const std::string& name, mode_t modus) {
    const char* art = S_ISFIFO(modus)                    ? "ein FIFO"
                      : S_ISCHR(modus) || S_ISBLK(modus) ? "ein Gerät"
                      : S_ISSOCK(modus)                  ? "ein Socket"
                                                         : "etwas anderes";
    throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) +
                     "\" ist keine gewöhnliche Datei, sondern " + art);
}

} // namespace

std::string LiesSkript(const std::string& name) {
    if (name.empty()) SkriptFehler(name, ENOENT);
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        KeineSkriptdatei(name, st.st_mode);
    // Not blocking, should a FIFO have taken the file's place since.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) SkriptFehler(name, errno);
    std::string inhalt;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        KeineSkriptdatei(name, st.st_mode);
    }
    auto zuGross = [&](unsigned long long bytes) {
        ::close(fd);
        throw TQvtFehler("Das Buchungsskript \"" + VollerName(name) + "\" ist " +
                         ZuGrossGrund(bytes));
    };
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > GroessteDatei)
        zuGross(static_cast<unsigned long long>(st.st_size));
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        inhalt.reserve(static_cast<std::size_t>(st.st_size)); // read in place of growing
    const int f = LiesBisEnde(fd, GroessteDatei, inhalt);
    if (f < 0) zuGross(inhalt.size()); // it grew while it was read
    ::close(fd);
    if (f != 0) SkriptFehler(name, f);
    return inhalt;
}

namespace {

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

} // namespace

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

TAutobuchenBilanz SpieleZeilen(TSkriptZeilen& zeilen, std::size_t bis, TSkriptBuch& buch,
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
