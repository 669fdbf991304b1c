#include "transaction/journal.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace qvt {

namespace {

// The first format knew neither a head nor the files' state after the unit; a start still puts
// back what such a journal names.
constexpr std::string_view KopfAlt = "QVT-JOURNAL 1\n";
constexpr std::string_view Kopf = "QVT-JOURNAL 2\n";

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

void Hex16(std::string& s, std::uint64_t wert) {
    char puffer[20];
    std::snprintf(puffer, sizeof puffer, "%016llx", static_cast<unsigned long long>(wert));
    s.append(puffer, 16);
}

std::optional<std::uint64_t> LiesHex16(std::string_view t, std::size_t pos) {
    if (t.size() - pos < 16) return std::nullopt;
    std::uint64_t wert = 0;
    auto [p, ec] = std::from_chars(t.data() + pos, t.data() + pos + 16, wert, 16);
    if (ec != std::errc() || p != t.data() + pos + 16) return std::nullopt;
    return wert;
}

// " -" or " SIZE:CHECKSUM" before the line end: the file's state after the unit.
void Nachher(std::string& t, const std::optional<TDateiSumme>& nachher) {
    t += ' ';
    if (!nachher) {
        t += '-';
        return;
    }
    Zahl(t, nachher->groesse);
    t += ':';
    Hex16(t, nachher->wert);
}

// Reads what Nachher wrote, from pos (past the blank) to the line end; advances pos past it.
bool LiesNachher(std::string_view t, std::size_t& pos, std::optional<TDateiSumme>& nachher) {
    if (pos < t.size() && t[pos] == '-') {
        if (pos + 1 >= t.size() || t[pos + 1] != '\n') return false;
        pos += 2;
        nachher.reset();
        return true;
    }
    auto groesse = LiesZahl(t, pos, ':');
    if (!groesse) return false;
    auto wert = LiesHex16(t, pos);
    if (!wert || pos + 16 >= t.size() || t[pos + 16] != '\n') return false;
    pos += 17;
    nachher = TDateiSumme{*groesse, *wert};
    return true;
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

namespace {

constexpr std::uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xC2B2AE3D27D4EB4Full,
                        K3 = 0x165667B19E3779F9ull;

std::uint64_t Drehe(std::uint64_t x, int n) {
    return (x << n) | (x >> (64 - n));
}

// Little-endian whatever the machine: a record sums the same everywhere.
std::uint64_t Wort(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

std::uint64_t Rest(const unsigned char* p, std::size_t n) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i)
        w |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return w;
}

// Each step is a bijection of the lane for a given word, so one word changed always shows.
std::uint64_t Schritt(std::uint64_t spur, std::uint64_t wort) {
    return Drehe(spur ^ (wort * K1), 31) * K2;
}

std::uint64_t Mische(std::uint64_t x) {
    x ^= x >> 33;
    x *= K3;
    x ^= x >> 29;
    return x;
}

} // namespace

TDateiSumme DateiSumme(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::uint64_t a = K3 ^ n, b = K2 ^ n;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        a = Schritt(a, Wort(p + i));
        b = Schritt(b, Wort(p + i + 8));
    }
    if (n - i >= 8) {
        a = Schritt(a, Wort(p + i));
        i += 8;
    }
    // The rest, with its length so that trailing zero bytes count.
    b = Schritt(b, Rest(p + i, n - i) ^ (static_cast<std::uint64_t>(n - i) << 60));
    return {n, Mische(Mische(a) ^ Drehe(b, 17))};
}

std::string JournalText(std::string_view kopf,
                        const std::vector<const TJournalEintrag*>& eintraege) {
    std::size_t groesse = Kopf.size() + kopf.size() + 64;
    for (const TJournalEintrag* e : eintraege)
        groesse += e->name.size() + (e->vorher ? e->vorher->size() : 0) + 80;
    std::string t;
    t.reserve(groesse);
    t += Kopf;
    t += "K ";
    Zahl(t, kopf.size());
    t += '\n';
    t += kopf;
    t += '\n';
    // "D" name-length byte-length after: the file was there with these bytes; "N": it was
    // absent.
    for (const TJournalEintrag* e : eintraege) {
        t += e->vorher ? "D " : "N ";
        Zahl(t, e->name.size());
        if (e->vorher) {
            t += ' ';
            Zahl(t, e->vorher->size());
        }
        Nachher(t, e->nachher);
        t += '\n';
        t += e->name;
        t += '\n';
        if (e->vorher) {
            t += *e->vorher;
            t += '\n';
        }
    }
    const std::uint64_t summe = Pruefsumme(t);
    t += "P ";
    Hex16(t, summe);
    t += '\n';
    return t;
}

std::optional<std::string_view> JournalKopf(std::string_view t) {
    if (t.substr(0, Kopf.size()) != Kopf) return std::nullopt;
    std::size_t pos = Kopf.size();
    if (t.substr(pos, 2) != "K ") return std::nullopt;
    pos += 2;
    auto laenge = LiesZahl(t, pos, '\n');
    if (!laenge) return std::nullopt;
    return LiesStueck(t, pos, *laenge);
}

std::optional<TJournal> JournalLesen(std::string_view t) {
    const bool alt = t.substr(0, KopfAlt.size()) == KopfAlt;
    if (!alt && t.substr(0, Kopf.size()) != Kopf) return std::nullopt;
    TJournal journal;
    std::size_t pos = Kopf.size();
    if (!alt) {
        auto kopf = JournalKopf(t);
        if (!kopf) return std::nullopt;
        journal.kopf = std::string(*kopf);
        pos = static_cast<std::size_t>(kopf->data() - t.data()) + kopf->size() + 1;
    }
    while (pos + 2 <= t.size()) {
        const char art = t[pos];
        if (t[pos + 1] != ' ') return std::nullopt;
        if (art == 'P') {
            const std::size_t summeAb = pos;
            pos += 2;
            if (t.size() - pos != 17 || t.back() != '\n') return std::nullopt;
            auto summe = LiesHex16(t, pos);
            if (!summe || *summe != Pruefsumme(t.substr(0, summeAb))) return std::nullopt;
            return journal;
        }
        if (art != 'D' && art != 'N') return std::nullopt;
        pos += 2;
        // In the first format the last number ends the line; now the state after follows.
        const char nachName = alt ? '\n' : ' ';
        auto nameLaenge = LiesZahl(t, pos, art == 'D' ? ' ' : nachName);
        if (!nameLaenge) return std::nullopt;
        std::optional<std::size_t> byteLaenge;
        if (art == 'D' && !(byteLaenge = LiesZahl(t, pos, nachName))) return std::nullopt;
        TJournalEintrag e;
        if (!alt && !LiesNachher(t, pos, e.nachher)) return std::nullopt;
        auto name = LiesStueck(t, pos, *nameLaenge);
        if (!name || name->empty()) return std::nullopt;
        e.name = std::string(*name);
        if (byteLaenge) {
            auto bytes = LiesStueck(t, pos, *byteLaenge);
            if (!bytes) return std::nullopt;
            e.vorher = std::string(*bytes);
        }
        journal.eintraege.push_back(std::move(e));
    }
    return std::nullopt; // no checksum: not a whole journal
}

} // namespace qvt
