#pragma once
// A booking script's lines read ahead of the replay: each split into its items (UTF-8), and
// what a booking line or a date line holds read as the replay reads it. A long script is read
// on a thread of its own, so that the replay only books; what each line means stays the
// replay's.
#include "script/kommatext.h"
#include "store/currency.h"
#include "store/region.h"
#include "store/werte.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvt {

struct TGeleseneZeile {
    std::vector<std::string> items; // UTF-8; none for an empty line
    // A booking line ("Einzahlg", "Auszahlg") of at least two items: the partner's name in
    // characters, and why it is refused, if it is.
    bool nameGeprueft = false;
    std::size_t nameZeichen = 0;
    std::optional<std::string> namensFehler;
    // Its third item as an amount, when it has one.
    bool betragGelesen = false;
    std::optional<Currency> betrag;
    // A date line ("NeuPakt", "Datum"): its second item as a date, when it has one.
    bool datumGelesen = false;
    std::optional<TDateTime> datum;
};

class TVorleser {
public:
    // The first anzahl lines of zeilen from their start, read with region and heute; on a
    // thread when faden says so and one can be had.
    TVorleser(const TSkriptZeilen& zeilen, std::size_t anzahl, const TRegion& region,
              TDateTime heute, bool faden);
    // Stops the reading where it is.
    ~TVorleser();
    TVorleser(const TVorleser&) = delete;
    TVorleser& operator=(const TVorleser&) = delete;

    // The next line, valid until the next call; throws what reading it threw.
    const TGeleseneZeile& Naechste();
    // What the lines were read with.
    const TRegion& Region() const { return region_; }
    TDateTime Heute() const { return heute_; }
    bool MitFaden() const { return faden_.joinable(); }

    // Lines read at a time on the thread: every hand-over between the two may wake one.
    static constexpr std::size_t StapelGroesse = 2048;

private:
    struct TStapel {
        std::vector<TGeleseneZeile> zeilen;
        std::size_t anzahl = 0;
    };
    void Lies(TGeleseneZeile& z);
    void Lauf();

    TSkriptZeilen zeilen_;
    std::size_t rest_; // lines still to read
    const TRegion region_;
    const TDateTime heute_;
    TGeleseneZeile einzeln_; // without a thread

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<TStapel>> voll_;  // read, in order
    std::vector<std::unique_ptr<TStapel>> leer_; // taken, for the thread to fill again
    std::size_t stapel_ = 0;                     // made so far
    bool halt_ = false, fertig_ = false;
    std::exception_ptr fehler_;
    std::unique_ptr<TStapel> aktuell_; // the replay's
    std::size_t pos_ = 0;
    std::thread faden_; // last: it starts once everything else is there
};

} // namespace qvt
