#include "transaction/protokoll.h"

#include "store/fehler.h"
#include "transaction/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvt {

namespace {

// The length of the well-formed UTF-8 sequence at t[i], or 0.
std::size_t Utf8Laenge(std::string_view t, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || t.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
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
            text += static_cast<char>(HexWert(feld[i + 1]) * 16 + HexWert(feld[i + 2]));
            i += 2;
        } else {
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

constexpr std::string_view ProtokollBasis = "protokoll";

// Why the log's place holds no log that may be written or read, or nothing when it does (or
// holds nothing at all).
std::optional<std::string> ArtGrund(int ordner) {
    struct stat st;
    if (::fstatat(ordner, ProtokollBasis.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode)) return "Es ist ein Verweis, keine gewöhnliche Datei";
    if (S_ISDIR(st.st_mode)) return "Es ist ein Ordner, keine gewöhnliche Datei";
    if (!S_ISREG(st.st_mode)) return "Es ist keine gewöhnliche Datei";
    if (st.st_nlink > 1)
        return "Die Datei hat " + std::to_string(st.st_nlink) +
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

// Renames the full log to a name no other file has and begins the next with a line naming it.
// A crash between the two keeps the full log whole; the next is then begun without that line.
void Ablegen(const TDateisystem& fs, std::string_view zeile) {
    const std::string basis = AbgelegtName(zeile);
    std::string name = basis;
    for (int n = 2; !fs.Fehlt(name); ++n)
        name = basis + "-" + std::to_string(n);
    fs.Umbenennen(ProtokollName, name, ProtokollName, true);
    fs.FlushVerzeichnisVon(ProtokollName);
    const std::string zeit(zeile.substr(0, zeile.find('\t')));
    const std::string erste =
        ProtokollZeile(zeit, std::nullopt, "protokoll",
                       "Fortsetzung von \"" + name.substr(name.rfind('/') + 1) + "\"", {});
    fs.HaengeZeilenAn(ProtokollName, erste + std::string(zeile));
}

// The hidden folder and the log in it, opened without following a link; -1 for the log when
// there is none. Throws TQvtFehler naming the log when it may not be read.
struct TProtokollDatei {
    int ordner = -1, fd = -1;
    ~TProtokollDatei() {
        if (fd >= 0) ::close(fd);
        if (ordner >= 0) ::close(ordner);
    }
};

[[noreturn]] void LeseFehler(const std::string& grund) {
    throw TQvtFehler("Das Protokoll \"" + VollerName(ProtokollName) +
                     "\" kann nicht gelesen werden: " + grund);
}

void Oeffne(TProtokollDatei& d) {
    d.ordner = ::open(BuchOrdner, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d.ordner < 0) {
        if (errno == ENOENT) return;
        if (errno == ELOOP || errno == ENOTDIR)
            LeseFehler("Der Ordner \"" + VollerName(BuchOrdner) +
                       "\" ist ein Verweis oder kein Ordner.");
        LeseFehler(std::strerror(errno));
    }
    if (auto grund = ArtGrund(d.ordner)) LeseFehler(*grund + ". " + Abhilfe());
    d.fd =
        ::openat(d.ordner, ProtokollBasis.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0) {
        if (errno == ENOENT) return;
        LeseFehler(std::string(std::strerror(errno)) + ".");
    }
    struct stat st;
    if (::fstat(d.fd, &st) != 0) LeseFehler(std::string(std::strerror(errno)) + ".");
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
        LeseFehler("Es ist keine gewöhnliche Datei mit nur diesem Namen. " + Abhilfe());
}

constexpr std::size_t Block = 64 * 1024;

// Reads [von, von + n) of fd into puffer.
void LiesBlock(int fd, off_t von, std::size_t n, char* puffer) {
    std::size_t gelesen = 0;
    while (gelesen < n) {
        const ssize_t r =
            ::pread(fd, puffer + gelesen, n - gelesen, von + static_cast<off_t>(gelesen));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) LeseFehler(std::string(std::strerror(errno)) + ".");
        if (r == 0) LeseFehler("Es wurde beim Lesen kürzer.");
        gelesen += static_cast<std::size_t>(r);
    }
}

// Scans fd backwards from bis for LFs: the position after the k-th LF before bis (counting from
// bis), or 0 when there are fewer.
off_t NachLf(int fd, off_t bis, std::size_t k, std::vector<char>& puffer) {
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

} // namespace

std::optional<std::string> Protokolliere(const TDateisystem& fs, std::string_view zeile,
                                         std::uint64_t grenze) {
    try {
        fs.LegeVerzeichnisAn(BuchOrdner);
        if (!fs.HaengeZeilenAn(ProtokollName, zeile, grenze)) Ablegen(fs, zeile);
        return std::nullopt;
    } catch (const std::exception& e) {
        std::string text = "Eine Zeile fehlt im Protokoll; der Befehl selbst ist davon nicht "
                           "betroffen. ";
        text += e.what();
        if (text.back() != '.') text += '.';
        const int ordner = ::open(BuchOrdner, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool art = ordner >= 0 && ArtGrund(ordner);
        if (ordner >= 0) ::close(ordner);
        text += art ? " " + Abhilfe()
                    : " Bitte prüfen, ob \"" + VollerName(BuchOrdner) +
                          "\" ein Ordner ist, der beschrieben werden darf, und ob der Datenträger "
                          "Platz hat.";
        return text;
    }
}

void ProtokollAusgeben(std::optional<std::size_t> letzte,
                       const std::function<void(std::string_view)>& aus) {
    TProtokollDatei d;
    Oeffne(d);
    if (d.fd < 0) return;
    struct stat st;
    if (::fstat(d.fd, &st) != 0) LeseFehler(std::string(std::strerror(errno)) + ".");
    std::vector<char> puffer(Block);
    // A last line without its LF is one an append did not finish; what is appended meanwhile
    // waits for the next reading.
    const off_t ende = NachLf(d.fd, st.st_size, 1, puffer);
    off_t anfang = 0;
    if (letzte) anfang = *letzte == 0 ? ende : NachLf(d.fd, ende - (ende > 0), *letzte, puffer);
    for (off_t von = anfang; von < ende;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(ende - von, Block));
        LiesBlock(d.fd, von, n, puffer.data());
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
