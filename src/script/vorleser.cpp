#include "script/vorleser.h"

#include "store/cp1252.h"
#include "store/teilhabername.h"

#include <system_error>

namespace qvt {

namespace {
// Batches in flight at most: the thread stays a little ahead of the replay, not a whole script.
constexpr std::size_t HoechstensStapel = 4;
} // namespace

TVorleser::TVorleser(const TSkriptZeilen& zeilen, std::size_t anzahl, const TRegion& region,
                     TDateTime heute, bool faden)
    : zeilen_(zeilen), rest_(anzahl), region_(region), heute_(heute) {
    zeilen_.VonVorn();
    if (!faden) return;
    try {
        faden_ = std::thread([this] { Lauf(); });
    } catch (const std::system_error&) {
        // No thread to be had: the lines are read as they are asked for.
    }
}

TVorleser::~TVorleser() {
    if (!faden_.joinable()) return;
    {
        std::lock_guard<std::mutex> sperre(m_);
        halt_ = true;
    }
    cv_.notify_all();
    faden_.join();
}

void TVorleser::Lies(TGeleseneZeile& z) {
    std::string_view text;
    if (!zeilen_.Naechste(text)) text = {};
    KommaText(text, z.items);
    // Converted in place once, as few lines have a byte from 80 on.
    if (!zeilen_.Utf8())
        for (std::string& item : z.items)
            if (!NurAscii(item)) item = Cp1252ZuUtf8(item);
    z.nameGeprueft = z.betragGelesen = z.datumGelesen = false;
    z.nameZeichen = 0;
    z.namensFehler.reset();
    z.betrag.reset();
    z.datum.reset();
    const std::size_t n = z.items.size();
    if (n == 0) return;
    const std::string& wort = z.items[0];
    if (wort == "Einzahlg" || wort == "Auszahlg") {
        if (n >= 2) {
            z.nameGeprueft = true;
            z.nameZeichen = ZeichenAnzahl(z.items[1]);
            z.namensFehler = TeilhaberNameFehler(z.items[1]);
        }
        if (n >= 3) {
            z.betragGelesen = true;
            z.betrag = TextZuBetrag(z.items[2], region_);
        }
    } else if ((wort == "NeuPakt" || wort == "Datum") && n >= 2) {
        z.datumGelesen = true;
        z.datum = TextZuDatumZeit(z.items[1], region_, heute_);
    }
}

void TVorleser::Lauf() {
    std::unique_lock<std::mutex> sperre(m_);
    while (rest_ > 0) {
        cv_.wait(sperre, [&] { return halt_ || !leer_.empty() || stapel_ < HoechstensStapel; });
        if (halt_) return;
        std::unique_ptr<TStapel> s;
        if (!leer_.empty()) {
            s = std::move(leer_.back());
            leer_.pop_back();
        }
        sperre.unlock();
        try {
            if (!s) {
                s = std::make_unique<TStapel>();
                s->zeilen.resize(StapelGroesse);
            }
            s->anzahl = 0;
            // The first batch small, so that the replay starts at once.
            const std::size_t ziel = stapel_ == 0 ? StapelGroesse / 8 : StapelGroesse;
            while (s->anzahl < ziel && rest_ > 0) {
                Lies(s->zeilen[s->anzahl]);
                ++s->anzahl;
                --rest_;
            }
        } catch (...) {
            // The lines before are the replay's still; the error comes at the line itself.
            sperre.lock();
            fehler_ = std::current_exception();
            if (s) {
                ++stapel_;
                voll_.push_back(std::move(s));
            }
            break;
        }
        sperre.lock();
        ++stapel_;
        voll_.push_back(std::move(s));
        cv_.notify_all();
    }
    fertig_ = true;
    cv_.notify_all();
}

const TGeleseneZeile& TVorleser::Naechste() {
    if (!faden_.joinable()) {
        if (rest_ == 0) throw std::logic_error("a script line past the last");
        --rest_;
        Lies(einzeln_);
        return einzeln_;
    }
    if (aktuell_ && pos_ < aktuell_->anzahl) return aktuell_->zeilen[pos_++];
    std::unique_lock<std::mutex> sperre(m_);
    for (;;) {
        if (aktuell_) {
            leer_.push_back(std::move(aktuell_));
            cv_.notify_all();
        }
        cv_.wait(sperre, [&] { return !voll_.empty() || fertig_; });
        if (voll_.empty()) {
            if (fehler_) std::rethrow_exception(fehler_);
            throw std::logic_error("a script line past the last");
        }
        aktuell_ = std::move(voll_.front());
        voll_.pop_front();
        pos_ = 0;
        if (aktuell_->anzahl > 0) return aktuell_->zeilen[pos_++];
    }
}

} // namespace qvt
