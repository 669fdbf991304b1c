#include "transaction/journal.h"

#include <charconv>
#include <cstdio>

namespace qvt {

namespace {

constexpr std::string_view Kopf = "QVT-JOURNAL 1\n";

void Zahl(std::string& s, std::size_t n) {
    char puffer[24];
    s.append(puffer, static_cast<std::size_t>(std::to_chars(puffer, puffer + 24, n).ptr - puffer));
}

// A decimal number up to the separator; advances pos past it.
std::optional<std::size_t> LiesZahl(std::string_view t, std::size_t& pos, char trenner) {
    std::size_t n = 0;
    const char* anfang = t.data() + pos;
    const char* ende = t.data() + t.size();
    auto [p, ec] = std::from_chars(anfang, ende, n);
    if (ec != std::errc() || p == anfang || p == ende || *p != trenner) return std::nullopt;
    pos = static_cast<std::size_t>(p - t.data()) + 1;
    return n;
}

std::optional<std::string_view> LiesStueck(std::string_view t, std::size_t& pos, std::size_t n) {
    if (n > t.size() - pos || t.size() - pos - n < 1 || t[pos + n] != '\n') return std::nullopt;
    std::string_view s = t.substr(pos, n);
    pos += n + 1;
    return s;
}

} // namespace

std::uint64_t Pruefsumme(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string JournalText(const std::vector<const TJournalEintrag*>& eintraege) {
    std::size_t groesse = Kopf.size() + 32;
    for (const TJournalEintrag* e : eintraege)
        groesse += e->name.size() + (e->vorher ? e->vorher->size() : 0) + 48;
    std::string t;
    t.reserve(groesse);
    t += Kopf;
    // "D" name-length byte-length: the file was there with these bytes; "N": it was absent.
    for (const TJournalEintrag* e : eintraege) {
        t += e->vorher ? "D " : "N ";
        Zahl(t, e->name.size());
        if (e->vorher) {
            t += ' ';
            Zahl(t, e->vorher->size());
        }
        t += '\n';
        t += e->name;
        t += '\n';
        if (e->vorher) {
            t += *e->vorher;
            t += '\n';
        }
    }
    char summe[40];
    std::snprintf(summe, sizeof summe, "P %016llx\n",
                  static_cast<unsigned long long>(Pruefsumme(t)));
    t += summe;
    return t;
}

std::optional<std::vector<TJournalEintrag>> JournalLesen(std::string_view t) {
    if (t.substr(0, Kopf.size()) != Kopf) return std::nullopt;
    std::vector<TJournalEintrag> eintraege;
    std::size_t pos = Kopf.size();
    while (pos + 2 <= t.size()) {
        const char art = t[pos];
        if (t[pos + 1] != ' ') return std::nullopt;
        if (art == 'P') {
            const std::size_t summeAb = pos;
            pos += 2;
            if (t.size() - pos != 17 || t.back() != '\n') return std::nullopt;
            std::uint64_t summe = 0;
            auto [p, ec] = std::from_chars(t.data() + pos, t.data() + pos + 16, summe, 16);
            if (ec != std::errc() || p != t.data() + pos + 16) return std::nullopt;
            if (summe != Pruefsumme(t.substr(0, summeAb))) return std::nullopt;
            return eintraege;
        }
        if (art != 'D' && art != 'N') return std::nullopt;
        pos += 2;
        auto nameLaenge = LiesZahl(t, pos, art == 'D' ? ' ' : '\n');
        if (!nameLaenge) return std::nullopt;
        std::optional<std::size_t> byteLaenge;
        if (art == 'D' && !(byteLaenge = LiesZahl(t, pos, '\n'))) return std::nullopt;
        auto name = LiesStueck(t, pos, *nameLaenge);
        if (!name || name->empty()) return std::nullopt;
        TJournalEintrag e;
        e.name = std::string(*name);
        if (byteLaenge) {
            auto bytes = LiesStueck(t, pos, *byteLaenge);
            if (!bytes) return std::nullopt;
            e.vorher = std::string(*bytes);
        }
        eintraege.push_back(std::move(e));
    }
    return std::nullopt; // no checksum: not a whole journal
}

} // namespace qvt
