#pragma once
// A booking script's replay: the script read, its lines split and run one after the other
// against what a line does to the book (TSkriptBuch), which the book implements.
#include "script/kommatext.h"
#include "store/currency.h"
#include "store/region.h"
#include "store/werte.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// Figures of a script replay; buchungen counts the deposits and the withdrawals.
struct TAutobuchenBilanz {
    std::size_t zeilen = 0, buchungen = 0, abschluesse = 0, uebersprungen = 0;
    std::size_t einzahlungen = 0, auszahlungen = 0;
};

// What the lines of a script do to the book they run on.
class TSkriptBuch {
public:
    // How a booking of a line ended.
    enum class TFolge {
        Gebucht,
        Gemeldet, // refused, a notice of the book said why
        Abgelehnt // refused without a word: the line is skipped
    };
    virtual ~TSkriptBuch() = default;

    // Line nr (from 1) of anzahl begins: the book's notices name it from now on.
    virtual void Zeile(std::size_t nr, std::size_t anzahl) = 0;
    // The anzahl lines are run: no line is named any more.
    virtual void Ende(std::size_t anzahl) = 0;
    // Line nr is not carried out, for grund.
    virtual void Uebersprungen(std::size_t nr, const std::string& grund) = 0;
    // The day a date text without a year or a time reads against.
    virtual TDateTime Heute() = 0;
    // The form dates and amounts are read in: the book's, for the whole replay (a new pact may
    // change what it holds).
    virtual const TRegion& Region() = 0;

    virtual void NeuPakt(TDateTime datum) = 0;
    // The partner the line's booking books, by the name as typed: nothing when it denotes one,
    // else why the line is skipped, empty when a notice of the book said why. mitDatei: only
    // a partner who has a file (a withdrawal).
    virtual std::optional<std::string> Teilhaber(std::string_view name, bool mitDatei) = 0;
    // Bookings of the partner Teilhaber found last, dated datum.
    virtual TFolge Einzahlung(Currency betrag, TDateTime datum) = 0;
    virtual TFolge Auszahlung(Currency betrag, TDateTime datum) = 0;
    virtual void Monatsabschluss(const std::string& monat, TDateTime datum) = 0;
    // After a closing: the months before the one just closed are mostly done with.
    virtual void Ruhepunkt() = 0;
};

// A script file's bytes; throws TQvtFehler with the reason when it cannot be read or is no
// regular file or too large.
std::string LiesSkript(const std::string& name);
// The lines of a script's bytes (valid while they are), read as UTF-8 or as Windows-1252.
TSkriptZeilen SkriptZeilenAus(std::string_view bytes);
// Runs the script's lines [0, bis) on buch; zeile: the index of the line being run, which an
// error leaves at the line it stopped.
TAutobuchenBilanz SpieleZeilen(TSkriptZeilen& zeilen, std::size_t bis, TSkriptBuch& buch,
                               std::size_t& zeile);

} // namespace qvt
