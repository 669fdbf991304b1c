/*
 * Checks that sources include downward only and that raw file access stays in fs. LiesRaumordnung
 * reads the levels first; PruefeRaeume then collects the sources below a folder, sorts them and
 * hands each one that lies in a known room to PruefeDatei. There Zerlege splits the text into code
 * lines and literals, so that ZielRaum can judge the includes and RohesAufZeile the calls.
 * Offences gather in one vector in path and line order, while an unreadable file or a malformed
 * room list throws. RaeumeDerKarte reads the README's table into a form that can be compared with
 * the room list.
 */
#include "raeume/raumpruefung.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// A source file with its comments removed and its literals' contents blanked, line for line,
// so that neither a comment nor a message text reads as a call; the literals are kept apart.
struct TQuelltext {
    // Both vectors grow together, so index n in either one is line n + 1 of the file.
    std::vector<std::string> zeilen;
    std::vector<std::vector<std::string>> literale; // per line, where each begins
};

bool IstWortzeichen(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A quote after a digit inside a number (1'000) separates digits; it opens no literal.
bool IstZiffernTrenner(const std::string& t, std::size_t i) {
    // Walks back over word characters and earlier quotes to the start of the token. At the second
    // quote of 1'000'000 it passes the first one and stops at the leading 1, a digit. In u8'x' it
    // stops at u, so that quote opens a literal.
    std::size_t anfang = i;
    while (anfang > 0 && (IstWortzeichen(t[anfang - 1]) || t[anfang - 1] == '\''))
        --anfang;
    return anfang < i && std::isdigit(static_cast<unsigned char>(t[anfang])) != 0;
}

// R"x(...)x" and its u8R, uR, UR, LR forms.
bool IstRohtext(const std::string& t, std::size_t i) {
    if (i == 0 || t[i - 1] != 'R') return false;
    std::size_t anfang = i - 1;
    while (anfang > 0 && IstWortzeichen(t[anfang - 1]))
        --anfang;
    // The whole word before the quote must be a prefix. u8R"( is raw, while a name that merely
    // ends in R, such as VAR"x", leaves an ordinary literal.
    const std::string praefix = t.substr(anfang, i - anfang);
    return praefix == "R" || praefix == "u8R" || praefix == "uR" || praefix == "UR" ||
           praefix == "LR";
}

TQuelltext Zerlege(const std::string& t) {
    TQuelltext q;
    q.zeilen.emplace_back();
    q.literale.emplace_back();
    // The literal being filled, an element of the current line's list; null when text is to be
    // dropped.
    std::string* literal = nullptr;
    auto neueZeile = [&] {
        q.zeilen.emplace_back();
        q.literale.emplace_back();
    };
    // Inside a literal or comment only the line breaks are kept.
    auto verdeckt = [&](char c) {
        // A line break inside a raw literal starts a new entry in both vectors and ends the
        // collecting, so such a literal keeps just the text of its first line. Other characters
        // become one blank each, which keeps columns in place.
        if (c == '\n') {
            neueZeile();
            if (literal) literal = nullptr;
        } else {
            q.zeilen.back() += ' ';
        }
    };
    std::size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n')
                verdeckt(t[i++]);
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const std::size_t ende = t.find("*/", i + 2);
            // An unclosed comment runs to the end of the text.
            const std::size_t bis = ende == std::string::npos ? t.size() : ende + 2;
            while (i < bis)
                verdeckt(t[i++]);
        } else if (c == '"' && IstRohtext(t, i)) {
            const std::size_t klammer = t.find('(', i);
            // The delimiter between quote and parenthesis belongs to the end mark: R"x(a)x" is
            // closed by )x" and not by a plain quote inside the text.
            const std::string schluss = ")" + t.substr(i + 1, klammer - i - 1) + "\"";
            const std::size_t ende = t.find(schluss, klammer);
            const std::size_t bis = ende == std::string::npos ? t.size() : ende + schluss.size();
            q.zeilen.back() += '"';
            q.literale.back().emplace_back();
            literal = &q.literale.back().back();
            for (++i; i < bis; ++i) {
                if (literal && t[i] != '\n') *literal += t[i];
                verdeckt(t[i]);
            }
        } else if (c == '"' || (c == '\'' && !IstZiffernTrenner(t, i))) {
            q.zeilen.back() += c;
            q.literale.back().emplace_back();
            literal = &q.literale.back().back();
            for (++i; i < t.size() && t[i] != c && t[i] != '\n'; ++i) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. If that next character is a line break, the loop stops before it
                // and the outer loop starts the new line.
                if (t[i] == '\\' && i + 1 < t.size()) {
                    *literal += t[i];
                    verdeckt(t[i++]);
                }
                if (t[i] == '\n') break;
                *literal += t[i];
                verdeckt(t[i]);
            }
            // The closing quote stays in the code line. A literal cut off by the line's end has
            // none, and scanning resumes at the line break.
            if (i < t.size() && t[i] == c) q.zeilen.back() += t[i++];
            literal = nullptr;
        } else if (c == '\n') {
            neueZeile();
            ++i;
        } else {
            q.zeilen.back() += c;
            ++i;
        }
    }
    return q;
}

// The calls that reach the file system past TDateisystem and its fault seam.
const std::set<std::string>& RoheAufrufe() {
    static const std::set<std::string> namen = {
        "open",    "openat",    "creat",     "stat",   "lstat",     "fstat",  "fstatat",  "readdir",
        "opendir", "fdopendir", "readlink",  "rename", "renameat",  "unlink", "unlinkat", "mkdir",
        "rmdir",   "fsync",     "fdatasync", "flock",  "ftruncate", "fopen",  "freopen"};
    return namen;
}

// The stream and file-system types of the standard library.
const std::set<std::string>& RoheTypen() {
    static const std::set<std::string> namen = {"ifstream", "ofstream", "fstream", "filesystem"};
    return namen;
}

// What stands before position i of a line, skipping blanks: "." and "->" make a member call,
// "X::" a call qualified by X ("" for the global scope, as in "return ::open").
struct TVorher {
    bool mitglied = false;
    bool qualifiziert = false;
    std::string qualifizierer;
};

TVorher Vorher(const std::string& z, std::size_t i) {
    TVorher v;
    std::size_t k = i;
    while (k > 0 && std::isspace(static_cast<unsigned char>(z[k - 1])))
        --k;
    if (k >= 1 && z[k - 1] == '.') v.mitglied = true;
    if (k >= 2 && z[k - 2] == '-' && z[k - 1] == '>') v.mitglied = true;
    // The qualifier is the word directly before the colons: "TDatei::stat" gives TDatei. In
    // "return ::open" a blank stands there, so it is empty; "return::open" without the blank would
    // give the keyword, which is why keywords are cleared below.
    if (k >= 2 && z[k - 2] == ':' && z[k - 1] == ':') {
        v.qualifiziert = true;
        k -= 2;
        std::size_t anfang = k;
        while (anfang > 0 && IstWortzeichen(z[anfang - 1]))
            --anfang;
        v.qualifizierer = z.substr(anfang, k - anfang);
        if (v.qualifizierer == "return" || v.qualifizierer == "throw") v.qualifizierer.clear();
    }
    return v;
}

// The raw calls and types on one line of code, as written ("::open", "std::ifstream").
std::vector<std::string> RohesAufZeile(const std::string& z) {
    std::vector<std::string> gefunden;
    std::size_t i = 0;
    while (i < z.size()) {
        // Starts only at the first character of a word, so "rename" inside "umrename" is no match.
        if (!IstWortzeichen(z[i]) || (i > 0 && IstWortzeichen(z[i - 1]))) {
            ++i;
            continue;
        }
        std::size_t ende = i;
        while (ende < z.size() && IstWortzeichen(z[ende]))
            ++ende;
        const std::string wort = z.substr(i, ende - i);
        std::size_t danach = ende;
        while (danach < z.size() && std::isspace(static_cast<unsigned char>(z[danach])))
            ++danach;
        const TVorher v = Vorher(z, i);
        // A call counts when it is bare, global or in std; "datei.open(" and "TDatei::stat("
        // belong to a class. Function names also need an opening parenthesis, whereas the types
        // need std:: in front and no parenthesis. For std::filesystem::rename the word filesystem
        // is what gets reported, since rename is qualified by filesystem and not by std.
        const bool frei =
            !v.mitglied && (!v.qualifiziert || v.qualifizierer.empty() || v.qualifizierer == "std");
        const std::string geschrieben =
            (v.qualifiziert ? v.qualifizierer + "::" : std::string()) + wort;
        if (frei && RoheAufrufe().count(wort) && danach < z.size() && z[danach] == '(')
            gefunden.push_back(geschrieben);
        else if (v.qualifizierer == "std" && RoheTypen().count(wort))
            gefunden.push_back(geschrieben);
        i = ende;
    }
    return gefunden;
}

std::string LiesAlles(const fs::path& p) {
    std::ifstream datei(p, std::ios::binary);
    if (!datei) throw std::runtime_error("Kann " + p.string() + " nicht lesen.");
    std::ostringstream inhalt;
    // An empty file sets the fail bit of inhalt here, yet str() still returns an empty text.
    inhalt << datei.rdbuf();
    return inhalt.str();
}

bool IstQuelle(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".h" || e == ".hpp" || e == ".cpp" || e == ".cc";
}

// The room an include names: the header beside the file if there is one, else the path below
// the source folder. Empty for a header outside the rooms (one the build generates).
std::string ZielRaum(const TRaumordnung& ordnung, const fs::path& quelle, const fs::path& datei,
                     const std::string& kopf) {
    fs::path ziel = (datei.parent_path() / kopf).lexically_normal();
    // The fallback need not exist on disk, as the first folder of the path is enough.
    // "closing/sozialanteil.h" seen from booking becomes src/closing/sozialanteil.h and so names
    // the room closing.
    if (!fs::exists(ziel)) ziel = (quelle / kopf).lexically_normal();
    const fs::path relativ = ziel.lexically_relative(quelle);
    if (relativ.empty() || *relativ.begin() == "..") return {};
    const std::string raum = relativ.begin()->string();
    return ordnung.ebene.count(raum) ? raum : std::string();
}

// Expects a file inside a room that ordnung knows, since ebene.at throws for any other. New
// offences are appended in line order.
void PruefeDatei(const TRaumordnung& ordnung, const fs::path& quelle, const fs::path& datei,
                 std::vector<std::string>& verstoesse) {
    const fs::path relativ = datei.lexically_relative(quelle);
    const std::string name = (quelle.filename() / relativ).generic_string();
    const std::string raum = relativ.begin()->string();
    const int ebene = ordnung.ebene.at(raum);
    const TQuelltext q = Zerlege(LiesAlles(datei));
    static const std::regex include(R"(^\s*#\s*include\s*")");
    for (std::size_t n = 0; n < q.zeilen.size(); ++n) {
        const std::string ort = name + ":" + std::to_string(n + 1) + ": ";
        const std::string& zeile = q.zeilen[n];
        // The blanked line still shows the opening quote, and the header's name is the line's
        // first literal. Commented includes are blank here and don't match. Angle-bracket includes
        // go on to the raw search, where fstream without std:: is no finding.
        if (std::regex_search(zeile, include) && !q.literale[n].empty()) {
            const std::string& kopf = q.literale[n].front();
            const std::string ziel = ZielRaum(ordnung, quelle, datei, kopf);
            if (ziel.empty() || ziel == raum) continue;
            const int zielEbene = ordnung.ebene.at(ziel);
            if (zielEbene > ebene)
                verstoesse.push_back(ort + "bindet \"" + kopf + "\" ein, aus " + ziel +
                                     ", einem Raum über " + raum);
            else if (zielEbene == ebene)
                verstoesse.push_back(ort + "bindet \"" + kopf + "\" ein, aus " + ziel +
                                     ", einem Nachbarn von " + raum);
            continue;
        }
        // Stands after the include check, so fs may touch files but is still bound to the order of
        // the rooms.
        if (raum == "fs") continue;
        for (const std::string& aufruf : RohesAufZeile(zeile)) {
            const std::string verstoss = ort + "roher Dateizugriff " + aufruf + " außerhalb von fs";
            // Comparing with the last entry drops an immediate repeat on the same line. The text
            // contains file and line, so the same call on another line is reported again.
            if (verstoesse.empty() || verstoesse.back() != verstoss) verstoesse.push_back(verstoss);
        }
        for (const std::string& literal : q.literale[n])
            if (literal.rfind("/proc/", 0) == 0 || literal == "/proc")
                verstoesse.push_back(ort + "liest \"" + literal + "\" außerhalb von fs");
    }
}

} // namespace

TRaumordnung LiesRaumordnung(const fs::path& datei) {
    TRaumordnung ordnung;
    std::istringstream text(LiesAlles(datei));
    std::string zeile;
    int nummer = 0;
    int letzte = 0;
    static const std::regex form(R"(^([0-9]+) +([a-z]+) +(\S.*)$)");
    while (std::getline(text, zeile)) {
        ++nummer;
        if (zeile.empty() || zeile[0] == '#') continue;
        std::smatch m;
        const std::string ort = datei.string() + ":" + std::to_string(nummer) + ": ";
        if (!std::regex_match(zeile, m, form))
            throw std::runtime_error(ort + "erwartet \"EBENE ORDNER BESCHREIBUNG\"");
        const int ebene = std::stoi(m[1]);
        // Equal levels are allowed and make neighbours; only a step down is refused. Starting from
        // 0 lets the first line have any level.
        if (ebene < letzte) throw std::runtime_error(ort + "Ebene kleiner als die davor");
        if (!ordnung.ebene.emplace(m[2], ebene).second)
            throw std::runtime_error(ort + "Raum " + m[2].str() + " zum zweiten Mal");
        ordnung.reihenfolge.push_back(m[2]);
        ordnung.text[m[2]] = m[3];
        letzte = ebene;
    }
    return ordnung;
}

std::vector<std::string> RaeumeDerKarte(const fs::path& readme) {
    std::istringstream text(LiesAlles(readme));
    std::vector<std::string> raeume;
    static const std::regex zeile(R"(^\| `([a-z]+)/` \| (.*) \|$)");
    bool inKarte = false;
    for (std::string z; std::getline(text, z);) {
        // Each second-level heading switches the section on or off. "### " does not match, so
        // subsections stay inside the map.
        if (z.starts_with("## ")) inKarte = z == "## Aufbau des Codes";
        std::smatch m;
        if (inKarte && std::regex_match(z, m, zeile)) raeume.push_back(m[1].str() + " " + m[2].str());
    }
    return raeume;
}

std::vector<std::string> PruefeRaeume(const TRaumordnung& ordnung, const fs::path& quelle) {
    std::vector<fs::path> dateien;
    for (const auto& e : fs::recursive_directory_iterator(quelle))
        if (e.is_regular_file() && IstQuelle(e.path())) dateien.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the list of offences the same on each
    // run, which a comparison with an expected list needs.
    std::sort(dateien.begin(), dateien.end());
    std::vector<std::string> verstoesse;
    std::set<std::string> fremd;
    for (const fs::path& datei : dateien) {
        const fs::path relativ = datei.lexically_relative(quelle);
        const std::string raum = relativ.begin()->string();
        // A path of one part is a file lying directly in quelle and is reported under its own
        // name. Otherwise the first part is the folder, and fremd lets it appear once however many
        // sources it holds.
        if (std::next(relativ.begin()) == relativ.end() || !ordnung.ebene.count(raum)) {
            const std::string ordner = (quelle.filename() / raum).generic_string();
            if (fremd.insert(ordner).second)
                verstoesse.push_back(ordner + ": steht in keinem Raum");
            continue;
        }
        PruefeDatei(ordnung, quelle, datei, verstoesse);
    }
    return verstoesse;
}

} // namespace qvt::test
