#include "base/teilhabername.h"

#include "base/cp1252.h"
#include "base/dateinamen.h"

#include <array>

namespace qvt {

namespace {

bool BeginntOhneFall(std::string_view text, std::string_view anfang) {
    if (text.size() < anfang.size()) return false;
    for (std::size_t i = 0; i < anfang.size(); ++i) {
        auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(anfang[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

// The device names Windows opens in place of a file, whatever ending follows them after a dot
// (or a colon) and blanks: CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT with a digit 1
// to 9 or a superscript one, two or three. basis: the name up to its first dot or colon.
bool IstGeraetename(std::string_view basis) {
    while (!basis.empty() && basis.back() == ' ')
        basis.remove_suffix(1);
    const std::size_t n = basis.size();
    if (n < 3 || n > 7) return false;
    char klein[7];
    for (std::size_t i = 0; i < n; ++i)
        klein[i] = basis[i] >= 'A' && basis[i] <= 'Z' ? static_cast<char>(basis[i] + 32) : basis[i];
    const std::string_view t(klein, n);
    if (n == 3) return t == "con" || t == "prn" || t == "aux" || t == "nul";
    if (t.starts_with("com") || t.starts_with("lpt")) {
        const std::string_view nummer = t.substr(3);
        return (nummer.size() == 1 && nummer[0] >= '1' && nummer[0] <= '9') ||
               nummer == "\xC2\xB9" || nummer == "\xC2\xB2" || nummer == "\xC2\xB3";
    }
    return t == "conin$" || t == "conout$";
}

// What a byte of a name (in Windows-1252) can be refused for, as bits.
enum : unsigned char { Steuer = 1, Schraeg = 2, Platzhalter = 4, Gleich = 8 };
constexpr auto ZeichenKlassen = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 32; ++c)
        t[c] = Steuer;
    // The five unassigned Windows-1252 bytes come back as C1 control characters.
    for (int c : {127, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        t[c] = Steuer;
    t['/'] = t['\\'] = Schraeg;
    t['*'] = t['?'] = Platzhalter;
    t['='] = Gleich;
    return t;
}();

} // namespace

std::size_t ZeichenAnzahl(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool MehrZeichenAls(std::string_view utf8, std::size_t n) {
    std::size_t gezaehlt = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80 && ++gezaehlt > n) return true;
    return false;
}

std::optional<std::string> TeilhaberNameFehler(std::string_view name) {
    // Built only for a refusal: this check runs for every booking.
    struct TVorn {
        std::string_view name;
        std::string operator+(const char* grund) const {
            return "Der Teilhabername \"" + std::string(name) + "\" ist nicht zulässig: " + grund;
        }
    } const vorn{name};
    if (name.empty()) return vorn + "er ist leer.";
    // One pass over the bytes finds what the checks below ask for; plain ASCII needs no
    // conversion for it.
    unsigned char klassen = 0, oder = 0;
    for (unsigned char c : name) {
        klassen |= ZeichenKlassen[c];
        oder |= c;
    }
    if (oder >= 0x80) {
        const auto umgewandelt = Utf8ZuCp1252(name);
        if (!umgewandelt)
            return vorn + "er enthält Zeichen, die die Buchungsdateien nicht aufnehmen können.";
        klassen = 0;
        for (unsigned char c : *umgewandelt)
            klassen |= ZeichenKlassen[c];
    }
    const bool steuer = klassen & Steuer, schraeg = klassen & Schraeg,
               platzhalter = klassen & Platzhalter, gleich = klassen & Gleich;
    if (steuer) return "Der Teilhabername ist nicht zulässig: er enthält Steuerzeichen.";
    if (schraeg) return vorn + "er darf keinen Schrägstrich \"/\" oder \"\\\" enthalten.";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return vorn + "er darf nicht mit einer Laufwerksangabe beginnen.";
    if (platzhalter) return vorn + "er darf die Platzhalter \"*\" und \"?\" nicht enthalten.";
    if (name == "." || name == "..") return vorn + "\".\" und \"..\" bezeichnen Verzeichnisse.";
    if (gleich) return vorn + "er darf kein Gleichheitszeichen \"=\" enthalten.";
    if (name.front() == ';' || name.front() == '[')
        return vorn + "er darf nicht mit \";\" oder \"[\" beginnen.";
    if (name.front() == ' ' || name.back() == ' ')
        return vorn + "er darf nicht mit einem Leerzeichen beginnen oder enden.";
    // Windows cuts a final dot or blank off a name that stands alone as a file name, and a
    // no-break space at either end cannot be told from a blank when the name is typed again.
    if (name.back() == '.') return vorn + "er darf nicht mit einem Punkt enden.";
    constexpr std::string_view Nbsp = "\xC2\xA0";
    if (oder >= 0x80 && (name.starts_with(Nbsp) || name.ends_with(Nbsp)))
        return vorn + "er darf nicht mit einem geschützten Leerzeichen beginnen oder enden.";
    if (const std::string_view basis = name.substr(0, name.find_first_of(".:"));
        basis.size() >= 3 && IstGeraetename(basis)) {
        std::string_view geraet = basis;
        while (geraet.back() == ' ')
            geraet.remove_suffix(1);
        return vorn + "\"" + std::string(geraet) + "\" ist unter Windows ein Gerätename" +
               (geraet.size() < name.size() ? ", auch mit einer Endung." : ".");
    }
    if (BeginntOhneFall(name, "A_Quorvantel") &&
        name.size() == std::string_view("A_Quorvantel").size())
        return vorn + "so heißt die Paktdatei.";
    if (BeginntOhneFall(name, "A_Kassendaten")) return vorn + "so heißen die Kassendateien.";
    if (BeginntOhneFall(name, "A_Anwaltshonorare")) return vorn + "so heißen die Honorardateien.";
    // The file name, and beside it the temporary file of its save.
    if (name.size() + std::string_view(".qvt").size() + TempZusatz > LaengsterDateiname)
        return vorn + "er ist für einen Dateinamen zu lang.";
    return std::nullopt;
}

} // namespace qvt
