#pragma once
// The partners as the bookings reach them: a typed name resolved to its file whatever the
// letter case, the file's store for a booking, and in a replay the files kept open and the
// names resolved before.
#include "store/meldungen.h"
#include "store/region.h"
#include "store/teilhaberakte.h"
#include "transaction/transaktion.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvt {

// A partner as a booking reaches it: the name booked, its file and, in a replay, the file's
// account once a booking has opened it.
struct TTeilhaberZiel {
    std::string name, datei;
    TTeilhaberKonto* konto = nullptr;
    bool nameGeprueft = false; // name passed TeilhaberNameFehler
    // Where the account's next booking reads (TTeilhaberKonto::Vorabhinweise), as its last
    // booking left it: asked for when the replay meets the partner again.
    const void* vorab[TTeilhaberKonto::Hinweise] = {};
};

// A partner's file for one booking. While a replay runs its lines the files stay open from
// booking to booking, and what a booking leaves unsaved is taken back when it is done; a file
// the replay makes is held in its own form (TTeilhaberAkte). Otherwise the file's store is
// opened for the booking and closed after it.
class TTeilhaberStore {
public:
    TTeilhaberStore(std::unique_ptr<TTeilhaberKonto> eigen, TTeilhaberKonto* offen)
        : eigen_(std::move(eigen)), datei_(eigen_ ? eigen_.get() : offen) {}
    TTeilhaberStore(TTeilhaberStore&& o) noexcept
        : eigen_(std::move(o.eigen_)), datei_(std::exchange(o.datei_, nullptr)) {}
    TTeilhaberStore& operator=(TTeilhaberStore&&) = delete;
    ~TTeilhaberStore() {
        if (!eigen_ && datei_) datei_->Verwerfen();
    }
    TTeilhaberKonto& operator*() const { return *datei_; }

private:
    std::unique_ptr<TTeilhaberKonto> eigen_;
    TTeilhaberKonto* datei_;
};

class TTeilhaberZugang {
public:
    // region: the book's form, which the partner stores read and write with.
    TTeilhaberZugang(TTransaktion& tx, const TRegion& region) : tx_(tx), region_(region) {}

    // A replay runs its lines in one unit: the files it books stay open from line to line,
    // and those it makes are held in their own forms. Set by the replay as it starts; Schliessen
    // ends it.
    void Wiedergabe(bool ja) { wiedergabe_ = ja; }
    bool Wiedergabe() const { return wiedergabe_; }

    // The partner a typed name denotes. The book's files come from desktops whose file systems
    // match names without letter case, so a partner file of that name in any case is that
    // partner's, and its name is the one booked; the name as typed when there is none. Empty,
    // with the reason kept in ablehnung and shown, when two files match (or one whose ending is
    // not written ".qvt"). dateien, when given, gets the folder's files that matched (valid as
    // GleichOhneFall's).
    std::optional<std::string> Aufloesen(const std::string& teilhaber, TMeldungen& meldungen,
                                         std::string& ablehnung,
                                         const std::vector<std::string>** dateien = nullptr);
    // A replay's partner by the name as typed, as it resolved before, while that still holds:
    // null when it must be resolved (ZielAufloesen).
    TTeilhaberZiel* Bekannt(std::string_view teilhaber);
    // Resolves a typed name whose check has passed (Aufloesen); null, with its notice, when it
    // denotes no partner. Valid until the next call, or in a replay while Bekannt would give it.
    TTeilhaberZiel* ZielAufloesen(const std::string& teilhaber, TMeldungen& meldungen,
                                  std::string& ablehnung);
    bool Existiert(const TTeilhaberZiel& ziel) const {
        return ziel.konto ? tx_.Existiert(ziel.konto->Griff()) : tx_.Existiert(ziel.datei);
    }
    TTeilhaberStore Store(const std::string& datei);
    // The same for a partner a replay has reached before: no lookup once its account is open.
    TTeilhaberStore Store(TTeilhaberZiel& ziel) {
        if (ziel.konto) return {nullptr, ziel.konto};
        TTeilhaberStore store = Store(ziel.datei);
        if (wiedergabe_) ziel.konto = &*store; // open until Schliessen
        return store;
    }
    // After a partner's booking in a replay: where its next one will read.
    static void VorabMerken(TTeilhaberZiel& ziel) {
        if (ziel.konto) ziel.konto->Vorabhinweise(ziel.vorab);
    }
    // Closes the partner stores a replay kept open and forgets what it resolved: before its
    // unit is written or dropped. Ends the replay.
    void Schliessen();

private:
    // The partners a replay's typed names resolved to through a file, with the list of files
    // that matched: valid while the list is the same (stand_, its size). A booking then needs
    // one lookup for the partner, its file and its account.
    struct TAufgeloest {
        TTeilhaberZiel ziel;
        const std::vector<std::string>* dateien = nullptr;
        std::size_t anzahl = 0;
        // The lists' version (OhneFallVersion) it was found valid at: while it stays, the list
        // need not be looked at, which a replay of hundreds of partners has out of the cache.
        std::uint64_t version = 0;
    };
    // Looked up by the line's text of the name, which needs no string of its own. Open
    // addressing by the name's hash: a lookup reads the slots, which a replay keeps in the
    // cache, and then only the entry it finds, which the booking reads anyway; a hash table
    // of nodes reads the node before it as well, out of the cache for hundreds of partners.
    class TAufgeloesteNamen {
    public:
        TAufgeloest* Finde(std::string_view name);
        // The name's entry, made empty when there is none; it stays where it is until Leeren.
        TAufgeloest& Eintrag(std::string_view name);
        void Leeren();

    private:
        struct TEintrag {
            std::string name;
            TAufgeloest a;
        };
        struct TPlatz {
            std::size_t hash = 0;
            TEintrag* e = nullptr; // null: free
        };
        std::size_t Platz(std::string_view name, std::size_t hash) const;
        std::deque<TEintrag> eintraege_;
        std::vector<TPlatz> plaetze_; // a power of two, at most half of them taken
    };

    TTransaktion& tx_;
    const TRegion& region_;
    bool wiedergabe_ = false;
    // The partner files a replay keeps open, by file name; only while wiedergabe_.
    std::unordered_map<std::string, std::unique_ptr<TTeilhaberKonto>> offen_;
    TAufgeloesteNamen aufgeloest_;
    std::uint64_t stand_ = 0;
    TTeilhaberZiel ziel_; // of a name resolved without a file, or outside a replay
};

} // namespace qvt
