#pragma once
// A unit of the book: begun when made and written whole by Festschreiben, with the command's
// record and its line in the log. Left otherwise (a failure, a refusal found within it), nothing
// of it reaches the disk and the book's state is read again from there.
#include "book/buch.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace qvt {

class TBuch::TEinheit {
public:
    struct TArt {
        // What a damaged value stops, named by the error (TWertFehler); none: its own message.
        const char* vorhaben = nullptr;
        // Puts files back as they are (taking back, restoring, a backup): the stores let go of
        // their files first, and at the end they are read as the unit leaves the book, before
        // it is written, so that what cannot be read leaves the book as it was.
        bool roh = false;
        // A failure opens the month's cash file again as well (not so the start's).
        bool mitKasse = true;
        // The display waits for the unit's end, after which the caller shows it once: a replay
        // refreshes it after its lines, and not at all when they fail.
        bool anzeigeDanach = false;
        // The record a failure's line names (taking back and restoring).
        std::optional<std::uint64_t> nummer;
        // The day the unit books on; today's when none (a replay run again after an error
        // keeps the day of its first run).
        std::optional<TDateTime> heute;

        static TArt Befehl(const char* vorhaben) {
            TArt a;
            a.vorhaben = vorhaben;
            return a;
        }
        static TArt Start() {
            TArt a;
            a.mitKasse = false;
            return a;
        }
        static TArt Roh(std::optional<std::uint64_t> nummer = std::nullopt) {
            TArt a;
            a.roh = true;
            a.nummer = nummer;
            return a;
        }
        static TArt Wiedergabe(std::optional<TDateTime> heute = std::nullopt) {
            TArt a;
            a.anzeigeDanach = true;
            a.heute = heute;
            return a;
        }
    };

    TEinheit(TBuch& buch, TArt art);
    // Not written: dropped, and the book's state read again (an inner unit leaves that to the
    // outer one).
    ~TEinheit();
    TEinheit(const TEinheit&) = delete;
    TEinheit& operator=(const TEinheit&) = delete;

    // An inner unit joins the running one and leaves it the record, the day and a failure.
    bool Aussen() const { return aussen_; }
    bool AnzeigeDanach() const { return art_.anzeigeDanach; }
    // What the unit records, set before Festschreiben: none for an operation called on its own
    // (and for an inner unit, whose outer one records).
    std::optional<TAufzeichnung>& Befehl() { return befehl_; }

    // Writes what the unit saved so far as a unit of its own, without a record, and goes on: a
    // replay line by line.
    void Zwischenstand();
    // Records and writes the unit; a failure of it is one like any other (Fehlgeschlagen).
    void Festschreiben();
    // From the catch of the unit's work or its Festschreiben: the unit is dropped, the book's
    // state read again, and, when protokollieren, the command logged with the error. Returns
    // the error as the command reports it, to be thrown.
    std::exception_ptr Fehlgeschlagen(std::exception_ptr fehler, bool protokollieren = true);
    // Refused within the unit: dropped and the book's state read again; the caller logs why.
    void Verwerfen();

private:
    void Ende();

    TBuch& buch_;
    TArt art_;
    bool aussen_ = false;
    bool offen_ = true;
    std::optional<TAufzeichnung> befehl_;
};

} // namespace qvt
