#include "script/vorleser.h"

#include "store/cp1252.h"
#include "store/region.h"
#include "store/werte.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace qvt {

namespace {

// Below this many lines a thread costs more than it saves.
constexpr std::size_t MitFadenAb = 4096;

bool InText(std::string_view text, std::string_view teil) {
    // Compared as addresses: a piece of the text is one whose bytes lie in it.
    const auto anfang = reinterpret_cast<std::uintptr_t>(text.data());
    const auto p = reinterpret_cast<std::uintptr_t>(teil.data());
    return p >= anfang && p + teil.size() <= anfang + text.size();
}

} // namespace

TVorleser::TVorleser(TSkriptZeilen& zeilen, std::size_t bis, char trenner)
    : zeilen_(zeilen), text_(zeilen.Text()), bis_(bis) {
    region_.DezimalTrenner = trenner; // all an amount is read with
    zeilen_.VonVorn();
    for (auto& s : stapel_) {
        s = std::make_unique<TStapel>();
        s->zeilen.reserve(StapelZeilen);
    }
    if (bis_ < MitFadenAb) return;
    for (auto& s : stapel_)
        leer_.push_back(s.get());
    try {
        faden_ = std::thread([this] { Lauf(); });
    } catch (...) {
        leer_.clear(); // read in step, as a small script
    }
}

TVorleser::~TVorleser() {
    if (!faden_.joinable()) return;
    {
        std::lock_guard<std::mutex> sperre(m_);
        ende_ = true;
    }
    frei_.notify_one();
    faden_.join();
}

void TVorleser::Fuelle(TStapel& s) {
    s.Leeren();
    const bool utf8 = zeilen_.Utf8();
    try {
        while (gelesen_ < bis_ && s.zeilen.size() < StapelZeilen) {
            ++gelesen_;
            std::string_view zeile;
            zeilen_.Naechste(zeile);
            KommaText(zeile, teile_);
            TVorgeleseneZeile& z = s.zeilen.emplace_back();
            z.anzahl = teile_.Anzahl();
            const std::size_t n = std::min<std::size_t>(z.anzahl, 3);
            for (std::size_t i = 0; i < n; ++i) {
                std::string_view t = teile_[i];
                // A single-byte script's items as UTF-8; a piece of a line of its own (a lone
                // CR, a quote) kept with the batch, as the next line takes its place.
                if (!utf8 && !NurAscii(t))
                    t = s.texte.emplace_back(Cp1252ZuUtf8(t));
                else if (!InText(text_, t))
                    t = s.texte.emplace_back(t);
                z.item[i] = t;
            }
            if (n == 3) {
                z.betragGelesen = true;
                z.betrag = TextZuBetrag(z.item[2], region_);
            }
        }
    } catch (...) {
        s.fehler = std::current_exception();
        gelesen_ = bis_;
    }
}

void TVorleser::Lauf() {
    std::unique_lock<std::mutex> sperre(m_);
    while (gelesen_ < bis_) {
        frei_.wait(sperre, [&] { return ende_ || !leer_.empty(); });
        if (ende_) return;
        TStapel* s = leer_.back();
        leer_.pop_back();
        sperre.unlock();
        Fuelle(*s);
        sperre.lock();
        fertig_.push_back(s);
        gefuellt_.notify_one();
    }
}

const TVorgeleseneZeile& TVorleser::Naechste() {
    if (genommen_ == bis_) throw std::logic_error("a script line beyond the lines to read");
    ++genommen_;
    if (aktuell_ && naechste_ < aktuell_->zeilen.size()) return aktuell_->zeilen[naechste_++];
    if (aktuell_ && aktuell_->fehler) std::rethrow_exception(aktuell_->fehler);
    if (!faden_.joinable()) {
        aktuell_ = stapel_[0].get();
        Fuelle(*aktuell_);
    } else {
        std::unique_lock<std::mutex> sperre(m_);
        if (aktuell_) {
            leer_.push_back(aktuell_);
            frei_.notify_one();
        }
        gefuellt_.wait(sperre, [&] { return !fertig_.empty(); });
        aktuell_ = fertig_.front();
        fertig_.pop_front();
    }
    naechste_ = 0;
    if (aktuell_->zeilen.empty())
        std::rethrow_exception(aktuell_->fehler); // nothing else empties it
    return aktuell_->zeilen[naechste_++];
}

} // namespace qvt
