#include "transaction/protokoll.h"

#include "base/fehler.h"
#include "fs/eintrag.h"
#include "fs/lesedatei.h"
#include "fs/ordner.h"
#include "transaction/journal.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

namespace qvt {

namespace {

// The length of the well-formed UTF-8 sequence at t[i], or 0.
std::size_t Utf8Laenge(std::string_view t, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const unsigned char c = b(0);
    // The lead byte fixes the length. Continuation bytes (80 to BF) cannot start a sequence, C0
    // and C1 would only begin overlong forms, and F5 upwards lies beyond Unicode.
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    // Must come before the first b(1), which would otherwise read past the end of a sequence cut
    // short.
    if (n == 0 || t.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
    // The second byte decides: F0 8F could only encode what fits in three bytes, and F4 90 would
    // begin U+110000.
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))) return 0;
    return n;
}

// Whether the character at t[i], n bytes long, breaks or turns a line where it is shown: the C1
// controls (U+0085, the next line, among them), the line and paragraph separators U+2028 and
// U+2029, and the marks that reorder text (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
bool Steuernd(std::string_view t, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    if (n == 2) return b(0) == 0xC2 && b(1) < 0xA0;
    if (n != 3 || b(0) != 0xE2) return false;
    if (b(1) == 0x80) return b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xA8 && b(2) <= 0xAE);
    return b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9;
}

// A blank beyond ASCII, or one that shows nothing: U+00A0, U+1680, U+2000-U+200D, U+202F,
// U+205F, U+3000, U+FEFF.
bool Leer(std::string_view t, std::size_t i, std::size_t n) {
    const std::string_view z = t.substr(i, n);
    if (z == "\xC2\xA0" || z == "\xE1\x9A\x80" || z == "\xE2\x80\xAF" || z == "\xE2\x81\x9F" ||
        z == "\xE3\x80\x80" || z == "\xEF\xBB\xBF")
        return true;
    return n == 3 && z[0] == '\xE2' && z[1] == '\x80' && static_cast<unsigned char>(z[2]) <= 0x8D;
}

// Returns -1 for anything else, so a caller can test a character before using its value. Capitals
// are read too, though ProtokollFeld writes small letters.
int HexWert(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string ProtokollFeld(std::string_view text) {
    std::string feld;
    feld.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8Laenge(text, i);
        if (c == '\\') {
            feld += "\\\\";
        } else if (c == '\t') {
            feld += "\\t";
        } else if (c == '\n') {
            feld += "\\n";
        } else if (c == '\r') {
            feld += "\\r";
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            feld += hex;
            ++i;
            continue;
        } else if (Steuernd(text, i, n)) {
            for (std::size_t k = 0; k < n; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i + k]));
                feld += hex;
            }
            i += n;
            continue;
        } else {
            feld.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    return feld;
}

bool ProtokollSchlicht(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool ziffer = c >= '0' && c <= '9';
            const bool buchstabe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!ziffer && !buchstabe &&
                std::string_view("+,-./:=@_%").find(static_cast<char>(c)) == std::string_view::npos)
                return false;
            ++i;
            continue;
        }
        const std::size_t n = Utf8Laenge(text, i);
        if (n == 0 || Steuernd(text, i, n) || Leer(text, i, n)) return false;
        i += n;
    }
    return true;
}

std::string ProtokollFeldText(std::string_view feld) {
    std::string text;
    text.reserve(feld.size());
    for (std::size_t i = 0; i < feld.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (feld[i] != '\\' || i + 1 == feld.size()) {
            text += feld[i];
            continue;
        }
        const char art = feld[++i];
        if (art == 't') {
            text += '\t';
        } else if (art == 'n') {
            text += '\n';
        } else if (art == 'r') {
            text += '\r';
        } else if (art == 'x' && i + 2 < feld.size() && HexWert(feld[i + 1]) >= 0 &&
                   HexWert(feld[i + 2]) >= 0) {
            // "\x0b" gives 0 * 16 + 11 = 11. Adding 2 leaves i on the second digit, and the loop's
            // own step moves past it.
            text += static_cast<char>(HexWert(feld[i + 1]) * 16 + HexWert(feld[i + 2]));
            i += 2;
        } else {
            // An "x" without two hex digits also lands here: "\xg1" loses its backslash and reads
            // "xg1".
            text += art; // "\\", and whatever else follows a backslash
        }
    }
    return text;
}

std::string ProtokollZeile(std::string_view zeit, std::optional<std::uint64_t> nummer,
                           std::string_view befehl, std::string_view ergebnis,
                           std::vector<std::string> dateien) {
    std::sort(dateien.begin(), dateien.end());
    std::string zeile = ProtokollFeld(zeit);
    zeile += '\t';
    zeile += nummer ? std::to_string(*nummer) : std::string("-");
    zeile += '\t';
    zeile += ProtokollFeld(befehl);
    zeile += '\t';
    zeile += ProtokollFeld(ergebnis);
    for (const std::string& d : dateien) {
        zeile += '\t';
        zeile += ProtokollFeld(d);
    }
    zeile += '\n';
    return zeile;
}

std::vector<std::string> ProtokollFelder(std::string_view zeile) {
    std::vector<std::string> felder;
    for (std::size_t anfang = 0;;) {
        const std::size_t tab = zeile.find('\t', anfang);
        // At the last field tab is npos and the huge length is cut to what remains. An empty line
        // thus gives one empty field, and "a" followed by a tab gives two.
        felder.push_back(ProtokollFeldText(zeile.substr(anfang, tab - anfang)));
        if (tab == std::string_view::npos) break;
        anfang = tab + 1;
    }
    return felder;
}

std::uint64_t ProtokollGrenze() {
    const char* text = std::getenv("QVT_PROTOKOLL_GRENZE");
    if (!text || !*text) return ProtokollGrenzeVorgabe;
    char* ende = nullptr;
    const unsigned long long grenze = std::strtoull(text, &ende, 10);
    return *ende == '\0' && grenze > 0 ? grenze : ProtokollGrenzeVorgabe;
}

namespace {

std::string Hex(std::uint64_t wert) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(wert));
    return text;
}

std::optional<std::uint64_t> HexZahl(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t wert = 0;
    for (char c : text) {
        const int h = HexWert(c);
        if (h < 0) return std::nullopt;
        wert = wert * 16 + static_cast<std::uint64_t>(h);
    }
    return wert;
}

std::optional<std::uint64_t> Zahl(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t wert = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        wert = wert * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return wert;
}

constexpr std::string_view ZeileSumme = "\t#Z:";

// The line (without its LF) with the states, the sum of the line before and its own sum; the
// line's sum comes back in summe.
std::string Verkette(std::string rumpf, const std::vector<TProtokollStand>& staende,
                     std::optional<std::uint64_t> vor, std::uint64_t& summe) {
    for (const TProtokollStand& s : staende) {
        std::string feld = "#S:";
        feld += s.summe ? std::to_string(s.summe->groesse) + ":" + Hex(s.summe->wert) + ":"
                        : std::string("-:");
        rumpf += '\t';
        rumpf += ProtokollFeld(feld + s.name);
    }
    rumpf += vor ? "\t#V:" + Hex(*vor) : std::string("\t#V:-");
    summe = Pruefsumme(rumpf);
    rumpf += ZeileSumme;
    rumpf += Hex(summe);
    rumpf += '\n';
    return rumpf;
}

// The line that begins a chain: every data file of the book as it is now, but those of the
// line that follows it, which states them (so a replay into a new book reads no file for it).
std::string Anfangszeile(const TDateisystem& fs, const std::string& zeit,
                         const std::string& ergebnis, const std::vector<TProtokollStand>& folgende,
                         std::uint64_t& summe) {
    std::string rumpf = ProtokollZeile(zeit, std::nullopt, "protokoll", ergebnis, {});
    rumpf.pop_back();
    std::vector<std::string> ausser;
    for (const TProtokollStand& s : folgende)
        ausser.push_back(s.name);
    std::sort(ausser.begin(), ausser.end());
    return Verkette(std::move(rumpf), DatendateiStaende(fs, ausser), std::nullopt, summe);
}

TProtokollStand StandAufDisk(const TDateisystem& fs, const std::string& name) {
    const auto bytes = fs.Lies(name, nullptr, false);
    return {name, bytes ? std::optional(DateiSumme(*bytes)) : std::nullopt};
}

} // namespace

std::vector<TProtokollStand> DatendateiStaende(const TDateisystem& fs,
                                               const std::vector<std::string>& ausser) {
    std::vector<std::string> namen;
    for (TOrdner ordner(".", false, true); const char* e = ordner.Naechster();)
        if (IstDatendateiName(e) &&
            !std::binary_search(ausser.begin(), ausser.end(), std::string(e)))
            namen.emplace_back(e);
    std::sort(namen.begin(), namen.end());
    // A chain's first line and pruefen read every file of the book, hundreds of them: a few
    // threads read and sum them side by side, each taking the next file not yet taken.
    std::vector<std::optional<TProtokollStand>> gelesen(namen.size());
    std::atomic<std::size_t> naechste{0};
    auto lies = [&] {
        std::string bytes;
        for (std::size_t i; (i = naechste++) < namen.size();) {
            try {
                gelesen[i] = TProtokollStand{namen[i], fs.LiesInPuffer(namen[i], bytes)
                                                           ? std::optional(DateiSumme(bytes))
                                                           : std::nullopt};
            } catch (const std::exception&) {
                // One that cannot be read is not a state the chain may promise.
            }
        }
    };
    std::vector<std::thread> helfer;
    const std::size_t faeden = std::min<std::size_t>(namen.size() / 64 + 1, 4);
    try {
        for (std::size_t t = 1; t < faeden; ++t)
            helfer.emplace_back(lies);
    } catch (const std::system_error&) {
        // Fewer threads: this one reads what they would have.
    }
    lies();
    for (std::thread& t : helfer)
        t.join();
    std::vector<TProtokollStand> staende;
    for (auto& s : gelesen)
        if (s) staende.push_back(std::move(*s));
    return staende;
}

std::optional<TKettenZeile> KettenZeile(std::string_view zeile) {
    if (!zeile.empty() && zeile.back() == '\n') zeile.remove_suffix(1);
    const std::size_t z = zeile.rfind(ZeileSumme);
    if (z == std::string_view::npos) return std::nullopt;
    TKettenZeile k;
    k.summe = HexZahl(zeile.substr(z + ZeileSumme.size()));
    k.stimmt = k.summe && *k.summe == Pruefsumme(zeile.substr(0, z));
    for (std::size_t anfang = 0; anfang < z;) {
        std::size_t tab = zeile.find('\t', anfang);
        if (tab == std::string_view::npos || tab > z) tab = z;
        const std::string_view roh = zeile.substr(anfang, tab - anfang);
        anfang = tab + 1;
        if (roh.substr(0, 3) == "#V:") {
            k.anfang = roh == "#V:-";
            k.vor = HexZahl(roh.substr(3));
        } else if (roh.substr(0, 3) == "#S:") {
            const std::string feld = ProtokollFeldText(roh.substr(3));
            if (feld.substr(0, 2) == "-:") {
                k.staende.push_back({feld.substr(2), std::nullopt});
                continue;
            }
            const std::size_t a = feld.find(':');
            const std::size_t b = a == std::string::npos ? a : feld.find(':', a + 1);
            if (b == std::string::npos) continue;
            const auto groesse = Zahl(std::string_view(feld).substr(0, a));
            const auto wert = HexZahl(std::string_view(feld).substr(a + 1, b - a - 1));
            if (groesse && wert)
                k.staende.push_back(
                    {feld.substr(b + 1), TDateiSumme{static_cast<std::size_t>(*groesse), *wert}});
        }
    }
    return k;
}

namespace {

constexpr std::string_view ProtokollBasis = "protokoll";

// Why the log's place holds no log that may be written or read, or nothing when it does (or
// holds nothing at all).
std::optional<std::string> ArtGrund(const TOrdner& ordner) {
    const TEintrag st = ordner.Eintrag(ProtokollBasis.data());
    if (!st.Da()) return std::nullopt;
    if (st.art == TEintragsArt::Verweis) return "Es ist ein Verweis, keine gewöhnliche Datei";
    if (st.art == TEintragsArt::Ordner) return "Es ist ein Ordner, keine gewöhnliche Datei";
    if (st.art != TEintragsArt::Datei) return "Es ist keine gewöhnliche Datei";
    if (st.namen > 1)
        return "Die Datei hat " + std::to_string(st.namen) +
               " Namen (harte Verknüpfung) und kann so auch außerhalb des Buchs liegen";
    return std::nullopt;
}

std::string Abhilfe() {
    return "Bitte \"" + VollerName(ProtokollName) +
           "\" umbenennen oder entfernen; der nächste Befehl beginnt dann ein neues Protokoll.";
}

// The rotated log's name from the line's time, TT.MM.JJJJ hh:mm:ss (the system's time when the
// line has none).
std::string AbgelegtName(std::string_view zeile) {
    const std::string_view zeit = zeile.substr(0, zeile.find('\t'));
    auto ziffern = [&](std::size_t von, std::size_t n) {
        std::string z(zeit.substr(von, n));
        for (char c : z)
            if (c < '0' || c > '9') return std::string();
        return z;
    };
    std::string stempel;
    if (zeit.size() == 19)
        stempel = ziffern(6, 4) + ziffern(3, 2) + ziffern(0, 2) + "-" + ziffern(11, 2) +
                  ziffern(14, 2) + ziffern(17, 2);
    if (stempel.size() != 15) {
        const std::time_t jetzt = std::time(nullptr);
        std::tm t{};
        ::localtime_r(&jetzt, &t);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
        stempel = text;
    }
    return std::string(BuchOrdner) + "/" + std::string(ProtokollBasis) + "-" + stempel;
}

// Renames the full log to a name no other file has and begins the next with a line naming it,
// which begins the next chain too. A crash between the two keeps the full log whole; the next
// is then begun without that line.
void Ablegen(const TDateisystem& fs, const std::string& rumpf,
             const std::vector<TProtokollStand>& staende) {
    const std::string basis = AbgelegtName(rumpf);
    std::string name = basis;
    for (int n = 2; !fs.Fehlt(name); ++n)
        name = basis + "-" + std::to_string(n);
    fs.Umbenennen(ProtokollName, name, ProtokollName, true);
    fs.FlushVerzeichnisVon(ProtokollName);
    const std::string zeit(rumpf.substr(0, rumpf.find('\t')));
    std::uint64_t summe = 0;
    const std::string erste = Anfangszeile(
        fs, zeit, "Fortsetzung von \"" + name.substr(name.rfind('/') + 1) + "\"; Kette begonnen",
        staende, summe);
    fs.HaengeZeilenAn(ProtokollName, erste + Verkette(rumpf, staende, summe, summe));
}

// The hidden folder and the log in it, opened without following a link; no log when there is
// none. Throws TQvtFehler naming the log when it may not be read.
struct TProtokollDatei {
    TOrdner ordner{BuchOrdner, true, false};
    std::optional<TLesedatei> datei;
};

[[noreturn]] void LeseFehler(const std::string& grund) {
    throw TQvtFehler("Das Protokoll \"" + VollerName(ProtokollName) +
                     "\" kann nicht gelesen werden: " + grund);
}

void Oeffne(TProtokollDatei& d) {
    if (const int f = d.ordner.Fehler()) {
        if (f == ENOENT) return;
        if (f == ELOOP || f == ENOTDIR)
            LeseFehler("Der Ordner \"" + VollerName(BuchOrdner) +
                       "\" ist ein Verweis oder kein Ordner.");
        LeseFehler(std::strerror(f));
    }
    if (auto grund = ArtGrund(d.ordner)) LeseFehler(*grund + ". " + Abhilfe());
    d.datei.emplace(d.ordner, ProtokollBasis.data());
    if (const int f = d.datei->Fehler()) {
        d.datei.reset();
        if (f == ENOENT) return;
        LeseFehler(std::string(std::strerror(f)) + ".");
    }
    const TEintrag st = d.datei->Eintrag();
    if (!st.Da()) LeseFehler(std::string(std::strerror(st.fehler)) + ".");
    if (st.art != TEintragsArt::Datei || st.namen > 1)
        LeseFehler("Es ist keine gewöhnliche Datei mit nur diesem Namen. " + Abhilfe());
}

// The size of the open log; throws TQvtFehler naming it when it cannot be told.
off_t Groesse(const TLesedatei& d) {
    const TEintrag st = d.Eintrag();
    if (!st.Da()) LeseFehler(std::string(std::strerror(st.fehler)) + ".");
    return static_cast<off_t>(st.groesse);
}

constexpr std::size_t Block = 64 * 1024;

// Reads [von, von + n) of d into puffer.
void LiesBlock(const TLesedatei& d, off_t von, std::size_t n, char* puffer) {
    const int f = d.LiesAn(static_cast<std::uint64_t>(von), n, puffer);
    if (f > 0) LeseFehler(std::string(std::strerror(f)) + ".");
    if (f < 0) LeseFehler("Es wurde beim Lesen kürzer.");
}

// Scans fd backwards from bis for LFs: the position after the k-th LF before bis (counting from
// bis), or 0 when there are fewer.
off_t NachLf(const TLesedatei& fd, off_t bis, std::size_t k, std::vector<char>& puffer) {
    std::size_t gefunden = 0;
    for (off_t ende = bis; ende > 0 && k > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(ende, Block));
        const off_t von = ende - static_cast<off_t>(n);
        LiesBlock(fd, von, n, puffer.data());
        for (std::size_t i = n; i-- > 0;)
            if (puffer[i] == '\n' && ++gefunden == k) return von + static_cast<off_t>(i) + 1;
        ende = von;
    }
    return 0;
}

// The "#Z" sum of the log's last whole line, read from its end alone; "keine" when the log has
// no whole line, "ohne" when the last has no sum.
struct TLetzte {
    bool zeile = false;
    std::optional<std::uint64_t> summe;
};
TLetzte LetzteSumme() {
    TProtokollDatei d;
    Oeffne(d);
    if (!d.datei) return {};
    const off_t groesse = Groesse(*d.datei);
    constexpr std::size_t n = 4 + 16 + 1;
    std::vector<char> puffer(n);
    off_t ende = 0;
    // A log that ends with a whole line, as it does but after a crash, is read at its end only.
    if (groesse >= static_cast<off_t>(n)) {
        LiesBlock(*d.datei, groesse - static_cast<off_t>(n), n, puffer.data());
        if (puffer[n - 1] == '\n') ende = groesse;
    }
    if (ende == 0) {
        puffer.resize(Block);
        ende = NachLf(*d.datei, groesse, 1, puffer);
    }
    if (ende == 0) return {};
    if (ende < static_cast<off_t>(n)) return {true, std::nullopt};
    if (ende != groesse) LiesBlock(*d.datei, ende - static_cast<off_t>(n), n, puffer.data());
    const std::string_view schluss(puffer.data(), n);
    if (schluss.substr(0, 4) != ZeileSumme) return {true, std::nullopt};
    return {true, HexZahl(schluss.substr(4, 16))};
}

} // namespace

std::optional<std::string> Protokolliere(const TDateisystem& fs, std::string_view zeile,
                                         std::uint64_t grenze,
                                         const std::vector<TProtokollStand>* staende) {
    try {
        fs.LegeVerzeichnisAn(BuchOrdner);
        std::string rumpf(zeile);
        if (!rumpf.empty() && rumpf.back() == '\n') rumpf.pop_back();
        std::vector<TProtokollStand> gelesen;
        if (!staende) {
            const std::vector<std::string> felder = ProtokollFelder(rumpf);
            for (std::size_t i = 4; i < felder.size(); ++i)
                gelesen.push_back(StandAufDisk(fs, felder[i]));
            staende = &gelesen;
        }
        // Only the last line is read: its sum is all the next one needs.
        const TLetzte letzte = LetzteSumme();
        std::optional<std::uint64_t> vor = letzte.summe;
        std::string neu;
        std::vector<TProtokollStand> alle;
        if (!letzte.zeile) {
            // A new log's first line begins the chain itself: it states every data file.
            std::vector<std::string> namen;
            for (const TProtokollStand& s : *staende)
                namen.push_back(s.name);
            std::sort(namen.begin(), namen.end());
            alle = DatendateiStaende(fs, namen);
            alle.insert(alle.end(), staende->begin(), staende->end());
            std::sort(alle.begin(), alle.end(),
                      [](const auto& a, const auto& b) { return a.name < b.name; });
            staende = &alle;
        } else if (!vor) {
            std::uint64_t summe = 0;
            neu = Anfangszeile(fs, rumpf.substr(0, rumpf.find('\t')),
                               "Kette begonnen; die Zeilen davor tragen keine Prüfsummen", *staende,
                               summe);
            vor = summe;
        }
        std::uint64_t summe = 0;
        neu += Verkette(rumpf, *staende, vor, summe);
        if (!fs.HaengeZeilenAn(ProtokollName, neu, grenze)) Ablegen(fs, rumpf, *staende);
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string text = "Eine Zeile fehlt im Protokoll; der Befehl selbst ist davon nicht "
                           "betroffen. ";
        text += e.what();
        if (text.back() != '.') text += '.';
        const TOrdner ordner(BuchOrdner, true, false);
        const bool art = ordner.Offen() && ArtGrund(ordner);
        text += art ? " " + Abhilfe()
                    : " Bitte prüfen, ob \"" + VollerName(BuchOrdner) +
                          "\" ein Ordner ist, der beschrieben werden darf, und ob der Datenträger "
                          "Platz hat.";
        return text;
    }
}

std::vector<std::string> AussenGeaendert(const TDateisystem& fs,
                                         const std::vector<std::string>& namen) {
    std::vector<std::string> geaendert;
    try {
        TProtokollDatei d;
        Oeffne(d);
        if (!d.datei) return {};
        const TEintrag st = d.datei->Eintrag();
        if (!st.Da()) return {};
        const off_t groesse = static_cast<off_t>(st.groesse);
        std::vector<char> puffer(Block);
        char letztes = 0;
        if (groesse > 0) LiesBlock(*d.datei, groesse - 1, 1, &letztes);
        const off_t ende = letztes == '\n' ? groesse : NachLf(*d.datei, groesse, 1, puffer);
        const off_t von = std::max<off_t>(0, ende - 4 * static_cast<off_t>(Block));
        std::string text(static_cast<std::size_t>(ende - von), '\0');
        LiesBlock(*d.datei, von, text.size(), text.data());
        std::vector<std::string> offen = namen;
        std::vector<TProtokollStand> gefunden;
        std::string_view rest(text);
        if (!rest.empty()) rest.remove_suffix(1);
        while (!offen.empty() && !rest.empty()) {
            const std::size_t lf = rest.rfind('\n');
            if (lf == std::string_view::npos && von > 0) break; // a line cut by the window
            const std::string_view zeile =
                lf == std::string_view::npos ? rest : rest.substr(lf + 1);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(0, lf);
            // Only the fields of the names asked for are read: a replay's line is long.
            if (zeile.rfind(ZeileSumme) == std::string_view::npos) break;
            for (auto it = offen.begin(); it != offen.end();) {
                const std::string ende = ":" + *it + "\t";
                std::size_t pos = zeile.find(ende);
                const std::size_t feld =
                    pos == std::string_view::npos ? pos : zeile.rfind("\t#S:", pos);
                if (feld == std::string_view::npos) {
                    ++it;
                    continue;
                }
                const std::string_view f = zeile.substr(feld, pos + ende.size() - feld);
                if (const auto k = KettenZeile(std::string(f) + "#Z:0000000000000000");
                    k && k->staende.size() == 1)
                    gefunden.push_back(k->staende.front());
                it = offen.erase(it);
            }
            if (zeile.find("\t#V:-\t") != std::string_view::npos) break;
        }
        for (const TProtokollStand& s : gefunden)
            if (StandAufDisk(fs, s.name).summe != s.summe) geaendert.push_back(s.name);
    } catch (const std::exception&) {
        return {}; // only a notice: what cannot be read tells nothing
    }
    return geaendert;
}

void ProtokollAusgeben(std::optional<std::size_t> letzte,
                       const std::function<void(std::string_view)>& aus) {
    TProtokollDatei d;
    Oeffne(d);
    if (!d.datei) return;
    const off_t groesse = Groesse(*d.datei);
    std::vector<char> puffer(Block);
    // A last line without its LF is one an append did not finish; what is appended meanwhile
    // waits for the next reading.
    const off_t ende = NachLf(*d.datei, groesse, 1, puffer);
    off_t anfang = 0;
    if (letzte) anfang = *letzte == 0 ? ende : NachLf(*d.datei, ende - (ende > 0), *letzte, puffer);
    for (off_t von = anfang; von < ende;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(ende - von, Block));
        LiesBlock(*d.datei, von, n, puffer.data());
        aus(std::string_view(puffer.data(), n));
        von += static_cast<off_t>(n);
    }
}

std::vector<std::string> ProtokollZeilen(std::size_t hoechstens) {
    std::vector<std::string> zeilen;
    bool offen = false;
    ProtokollAusgeben(hoechstens == SIZE_MAX ? std::nullopt : std::optional(hoechstens),
                      [&](std::string_view stueck) {
                          while (!stueck.empty()) {
                              if (!offen) zeilen.emplace_back();
                              const std::size_t lf = stueck.find('\n');
                              const std::string_view teil = stueck.substr(0, lf);
                              std::string& z = zeilen.back();
                              if (z.size() < ProtokollZeileHoechstens)
                                  z.append(teil.substr(0, ProtokollZeileHoechstens - z.size()));
                              offen = lf == std::string_view::npos;
                              stueck.remove_prefix(offen ? stueck.size() : lf + 1);
                          }
                      });
    return zeilen;
}

} // namespace qvt
