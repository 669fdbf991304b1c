#pragma once
// A replay's script lines read ahead: split into their items, converted to UTF-8 and the
// amount read, on a thread of its own while the replay books the lines before. The replay
// then finds each line ready; what it does with the line stays its own.
#include "script/kommatext.h"
#include "store/currency.h"
#include "store/region.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvt {

// One line as the replay reads it.
struct TVorgeleseneZeile {
    // The line's items, of which only the first three are kept: the replay reads no more.
    std::size_t anzahl = 0;
    std::string_view item[3];
    // The third item read as an amount with the separator the reader was given; kein when the
    // line has none or it is no amount.
    bool betragGelesen = false;
    std::optional<Currency> betrag;
};

class TVorleser {
public:
    // The first bis lines of zeilen, from its first; zeilen and its text outlive the reader.
    // Amounts are read with the decimal separator trenner. Small scripts are read in step
    // with the replay, as is any when no thread can be started.
    TVorleser(TSkriptZeilen& zeilen, std::size_t bis, char trenner);
    // Stops the thread where it is.
    ~TVorleser();
    TVorleser(const TVorleser&) = delete;
    TVorleser& operator=(const TVorleser&) = delete;

    // The next line, valid until the next call; at most bis calls. Rethrows what reading it
    // failed with (memory).
    const TVorgeleseneZeile& Naechste();
    // The separator the amounts are read with.
    char Trenner() const { return region_.DezimalTrenner; }

private:
    // Lines read together: handed over, and given back, a batch at a time.
    struct TStapel {
        std::vector<TVorgeleseneZeile> zeilen;
        std::deque<std::string> texte; // items that are no piece of the script's text
        std::exception_ptr fehler;     // after the lines, which came before it
        void Leeren() {
            zeilen.clear();
            texte.clear();
            fehler = nullptr;
        }
    };
    static constexpr std::size_t StapelZeilen = 512;
    static constexpr std::size_t Stapel = 4;

    // Fills s with the next lines up to bis_; on the reading thread or, without one, on the
    // replay's.
    void Fuelle(TStapel& s);
    void Lauf();

    TSkriptZeilen& zeilen_;
    std::string_view text_; // the script's text, of which most items are pieces
    const std::size_t bis_;
    TRegion region_;           // the separator the amounts are read with
    std::size_t gelesen_ = 0;  // lines read, by whoever reads them
    std::size_t genommen_ = 0; // lines the replay took
    TKommaTeile teile_;

    std::unique_ptr<TStapel> stapel_[Stapel];
    // Under m_: batches filled and not yet taken (in order), batches free to fill.
    std::mutex m_;
    std::condition_variable gefuellt_, frei_;
    std::deque<TStapel*> fertig_;
    std::vector<TStapel*> leer_;
    bool ende_ = false;

    TStapel* aktuell_ = nullptr; // the replay's
    std::size_t naechste_ = 0;   // in aktuell_
    std::thread faden_;          // last: it starts once everything else is there
};

} // namespace qvt
