/*
 * Counts the bookings and month closings that would change if a recorded command were switched,
 * and words them as a sentence for the question to the user. KorrekturUmfang picks the cash files
 * out of the record by name, reads the counters and the closing mark from the recorded text and
 * from the file on disk, and adds up the differences. UmfangText turns the sums into German text.
 * The files are searched as plain text, not through a store, and nothing is written.
 */
#include "book/korrekturumfang.h"

#include "base/dateinamen.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace qvt {

namespace {

constexpr std::string_view KassenVorn = KassenVorsilbe, KassenHinten = DatenEndung;

// The month of a cash file's name, "A_Kassendaten199701.qvt"; empty for any other file.
std::string_view KassenMonat(std::string_view name) {
    // The exact length is tested first, so that the substr calls stay inside the name.
    if (name.size() != KassenVorn.size() + 6 + KassenHinten.size() ||
        name.substr(0, KassenVorn.size()) != KassenVorn ||
        name.substr(name.size() - KassenHinten.size()) != KassenHinten)
        return {};
    // The result points into name, which must outlive it.
    const std::string_view monat = name.substr(KassenVorn.size(), 6);
    for (char c : monat)
        if (c < '0' || c > '9') return {};
    return monat;
}

// The value of the line "schluessel=…" (the key at a line's start, as the files write it).
std::optional<std::string_view> Zeilenwert(std::string_view text, std::string_view schluessel) {
    // Hits inside a line or at the front of a longer key are passed over: neither XABGESCHLOSSEN=1
    // nor ABGESCHLOSSEN2=1 counts as ABGESCHLOSSEN.
    for (std::size_t p = text.find(schluessel); p != std::string_view::npos;
         p = text.find(schluessel, p + 1)) {
        const std::size_t nach = p + schluessel.size();
        if ((p == 0 || text[p - 1] == '\n') && nach < text.size() && text[nach] == '=') {
            const std::size_t ende = text.find_first_of("\r\n", nach + 1);
            return text.substr(nach + 1, ende == std::string_view::npos ? ende : ende - nach - 1);
        }
    }
    return std::nullopt;
}

struct TMonatsStand {
    std::int64_t buchungen = 0;
    bool abgeschlossen = false;
};

// A missing file counts as an open month without bookings, so a cash file that the command created
// is compared with zero.
TMonatsStand Stand(const std::optional<std::string>& text, std::string_view monat) {
    TMonatsStand s;
    if (!text) return s;
    for (std::string_view seite : {"Eingangsbuchungen", "Ausgangsbuchungen"}) {
        const std::string schluessel = std::string(seite) + std::string(monat);
        if (auto wert = Zeilenwert(*text, schluessel)) {
            // Stays 0 when the value does not begin with a number.
            std::int64_t n = 0;
            std::from_chars(wert->data(), wert->data() + wert->size(), n);
            s.buchungen += n;
        }
    }
    // The key's presence is enough; its value is not looked at.
    s.abgeschlossen = Zeilenwert(*text, "ABGESCHLOSSEN").has_value();
    return s;
}

// 34315 as "34 315", with a space that does not break.
std::string Gruppiert(std::uint64_t n) {
    std::string ziffern = std::to_string(n), text;
    // A space goes in where the digits still to come are a multiple of three: for 34315 at i = 2,
    // with three left.
    for (std::size_t i = 0; i < ziffern.size(); ++i) {
        if (i > 0 && (ziffern.size() - i) % 3 == 0) text += "\xC2\xA0";
        text += ziffern[i];
    }
    return text;
}

std::string Anzahl(std::uint64_t n, const char* eins, const char* mehr) {
    return Gruppiert(n) + " " + (n == 1 ? eins : mehr);
}

} // namespace

TKorrekturUmfang KorrekturUmfang(const TDateisystem& fs, const TJournal& satz) {
    TKorrekturUmfang u;
    for (const TJournalEintrag& e : satz.eintraege) {
        const std::string_view monat = KassenMonat(e.name);
        if (monat.empty()) continue;
        const TMonatsStand vorher = Stand(e.vorher, monat),
                           jetzt = Stand(fs.Lies(e.name, nullptr, false), monat);
        // The absolute difference serves both directions: from 120 to 100 or back, 20 bookings
        // change.
        const std::uint64_t buchungen =
            static_cast<std::uint64_t>(std::llabs(jetzt.buchungen - vorher.buchungen));
        const bool abschluss = jetzt.abgeschlossen != vorher.abgeschlossen;
        // A file that differs in other ways only must not widen the range of months.
        if (buchungen == 0 && !abschluss) continue;
        u.buchungen += buchungen;
        if (abschluss) ++u.abschluesse;
        // JJJJMM has a fixed width, so comparing the text orders by time, whatever order the
        // record lists its files in.
        if (u.vonMonat.empty() || monat < u.vonMonat) u.vonMonat = monat;
        if (u.bisMonat.empty() || monat > u.bisMonat) u.bisMonat = monat;
    }
    return u;
}

std::optional<std::string> UmfangText(const TKorrekturUmfang& u, bool zuruecknehmen) {
    // Past this point at least one count is above zero, so both months are filled.
    if (u.buchungen + u.abschluesse <= 1) return std::nullopt;
    std::string was;
    if (u.buchungen > 0) was = Anzahl(u.buchungen, "Buchung", "Buchungen");
    if (u.abschluesse > 0) {
        if (!was.empty()) was += " und ";
        was += Anzahl(u.abschluesse, "Monatsabschluss", "Monatsabschlüsse");
    }
    const std::string monate = u.vonMonat == u.bisMonat
                                   ? "des Monats " + u.vonMonat
                                   : "der Monate " + u.vonMonat + " bis " + u.bisMonat;
    return zuruecknehmen ? "Das nimmt " + was + " " + monate + " zurück."
                         : "Das stellt " + was + " " + monate + " wieder her.";
}

} // namespace qvt
