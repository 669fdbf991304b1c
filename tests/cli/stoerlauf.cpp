/*
 * Runs qvt with a preloaded library that disturbs it at a chosen point, and supplies what is
 * needed to judge the book afterwards. TWerkstatt prepares the starting books and the script, and
 * Argumente turns a case into a command line for one copy of a book. LiesBaum takes the content of
 * a book before and after, and Abweichung words how a result differs from these two states. The
 * Ini functions look up single values in the bytes of a data file.
 */
#include "cli/stoerlauf.h"

#include "geschichte.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvt::test {

namespace fs = std::filesystem;

TBaum LiesBaum(const fs::path& dir) {
    TBaum baum;
    // The loop keeps the iterator itself, because disable_recursion_pending can only be called on
    // it.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relativ = it->path().lexically_relative(dir);
        // Only the .quorvantel folder at the top is left out; one deeper down would be read like
        // any other.
        if (it.depth() == 0 && relativ == ".quorvantel") {
            it.disable_recursion_pending();
            continue;
        }
        // Directories get no entry, so an empty folder makes no difference between two trees.
        // Relative names let books in different places be compared.
        if (it->is_regular_file()) baum[relativ.generic_string()] = LiesDatei(it->path());
    }
    return baum;
}

void KopiereBuch(const fs::path& von, const fs::path& nach) {
    // The target goes first: fs::copy reports an error for a file that already exists, and
    // leftovers of an earlier run would end up in the new book.
    fs::remove_all(nach);
    fs::copy(von, nach, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Describes ist against both states, so a book that equals davor still yields lines for the files
// the command would have changed. Files that are the same in all three are left out.
std::string Abweichung(const TBaum& ist, const TBaum& davor, const TBaum& danach) {
    std::map<std::string, int> namen;
    for (const TBaum* b : {&ist, &davor, &danach})
        for (const auto& [name, bytes] : *b)
            namen[name];
    auto wie = [](const TBaum& b, const std::string& name, const std::string& bytes) {
        auto it = b.find(name);
        return it != b.end() && it->second == bytes;
    };
    std::string text;
    std::size_t zeilen = 0;
    for (const auto& [name, _] : namen) {
        auto it = ist.find(name);
        const bool inDavor = davor.count(name) > 0, inDanach = danach.count(name) > 0;
        std::string zustand;
        // A missing file is reported with the states that had it: one the command would have
        // created reads "fehlt (da danach)".
        if (it == ist.end()) {
            if (inDavor || inDanach)
                zustand = std::string("fehlt (da ") + (inDavor ? "davor" : "") +
                          (inDavor && inDanach ? " und " : "") + (inDanach ? "danach" : "") + ")";
        } else {
            // If a file held A before and B after, then B now gives "wie danach" and C gives
            // "weder wie davor noch wie danach". When both states agree with it, zustand stays
            // empty and the file is skipped.
            const bool alt = wie(davor, name, it->second), neu = wie(danach, name, it->second);
            if (alt && !neu) zustand = "wie davor";
            if (neu && !alt) zustand = "wie danach";
            if (!alt && !neu)
                zustand = inDavor || inDanach ? "weder wie davor noch wie danach"
                                              : "neu (weder davor noch danach da)";
        }
        if (zustand.empty()) continue;
        // zeilen goes on counting past the twelfth line, so with 15 differing files the closing
        // line names 3 more.
        if (++zeilen <= 12) text += "  " + name + ": " + zustand + "\n";
    }
    if (zeilen > 12) text += "  … und " + std::to_string(zeilen - 12) + " weitere Dateien\n";
    return text;
}

TGestoerterLauf QvtGestoert(const std::vector<std::string>& argumente, const TStoerung& s,
                            bool protokollieren) {
    // Holds the count and the log, and must live until both have been read at the end.
    TTempVerzeichnis hier;
    const fs::path zaehlung = hier / "zaehlung", protokoll = hier / "protokoll";
    // An empty value removes the variable in Programm's environment, so bei of 0 or less sets no
    // point for the disturbance and protokollieren false asks for no log.
    std::map<std::string, std::string> setzen = {
        {"LD_PRELOAD", QVT_STOERUNG},
        {"QVT_STOERUNG_ARTEN", s.arten},
        {"QVT_STOERUNG_BEI", s.bei > 0 ? std::to_string(s.bei) : ""},
        {"QVT_STOERUNG_AKTION", s.aktion},
        {"QVT_STOERUNG_ZAEHLUNG", zaehlung.string()},
        {"QVT_STOERUNG_PROTOKOLL", protokollieren ? protokoll.string() : ""}};
    TGestoerterLauf lauf;
    // Assigns only the TLauf part; the counts and the log are filled in below, after the program
    // has ended.
    static_cast<TLauf&>(lauf) = Programm(QVT_PROGRAMM, argumente, setzen);
    // The file holds the total first and then pairs of kind and count. If it was not written, the
    // counts keep their initial values.
    if (std::ifstream z(zaehlung); z) {
        z >> lauf.gezaehlt;
        std::string art;
        long n = 0;
        while (z >> art >> n)
            lauf.jeArt[art] = n;
    }
    if (std::ifstream p(protokoll); p)
        for (std::string zeile; std::getline(p, zeile);)
            lauf.protokoll.push_back(zeile);
    return lauf;
}

namespace {

// The lines of a data file (CR LF), without their line ends.
std::vector<std::string> Zeilen(const std::string& bytes) {
    std::vector<std::string> zeilen;
    std::istringstream in(bytes);
    for (std::string zeile; std::getline(in, zeile);) {
        // Lines without a CR pass unchanged, which IniWert needs: it feeds in the text of
        // IniSektion, whose lines end in LF alone.
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        zeilen.push_back(zeile);
    }
    return zeilen;
}

} // namespace

// Returns nullopt when the section is missing and an empty string when it is there without
// entries. Header names must match exactly, including case.
std::optional<std::string> IniSektion(const std::string& bytes, const std::string& sektion) {
    std::optional<std::string> inhalt;
    bool drin = false;
    for (const std::string& zeile : Zeilen(bytes)) {
        if (!zeile.empty() && zeile.front() == '[') {
            drin = zeile == "[" + sektion + "]";
            // A header that appears a second time does not reset the text, so the entries of both
            // places are joined in file order.
            if (drin && !inhalt) inhalt = std::string();
            continue;
        }
        if (drin && !zeile.empty()) *inhalt += zeile + "\n";
    }
    return inhalt;
}

std::optional<std::string> IniWert(const std::string& bytes, const std::string& sektion,
                                   const std::string& schluessel) {
    auto inhalt = IniSektion(bytes, sektion);
    if (!inhalt) return std::nullopt;
    // The first match wins. The "=" belongs to the prefix, so asking for Summe does not hit
    // SummeEinz=100.
    for (const std::string& zeile : Zeilen(*inhalt))
        if (zeile.rfind(schluessel + "=", 0) == 0) return zeile.substr(schluessel.size() + 1);
    return std::nullopt;
}

bool HatFehlerzeile(const std::string& text) {
    // The word counts only at the start of a line, so a message that merely contains it further on
    // does not match.
    return text.rfind("Fehler: ", 0) == 0 || text.find("\nFehler: ") != std::string::npos;
}

// The list is built once, and the reference stays valid for the rest of the run. The names and
// amounts fit the book from TWerkstatt: Tarvik has no deposit in April there, so the monthly
// refusal does not stop that case. "@GESCHICHTE" stands for the script's path, which Argumente
// fills in.
const std::vector<TBefehlsFall>& BefehlsFaelle() {
    static const std::vector<TBefehlsFall> faelle = {
        {"EinzahlenNeuerTeilhaber", false, {"einzahlen", "Neuling"}},
        {"EinzahlenBekannterTeilhaber", false, {"einzahlen", "Tarvik"}},
        {"Auszahlen", false, {"auszahlen", "Elvorn", "30,25", "--ja"}},
        {"MonatAbschliessen", false, {"monat-abschliessen", "--ja"}},
        {"PaktAnlegen", true, {"pakt-anlegen", "--ja"}},
        {"Autobuchen10Jahre", true, {"autobuchen", "@GESCHICHTE"}, true},
    };
    return faelle;
}

std::string FallName(const TBefehlsFall& fall) {
    return fall.name;
}

TWerkstatt::TWerkstatt()
    : geschichte_(dir_ / "vorher-geschichte"), leer_(dir_ / "vorher-leer"),
      skript_(dir_ / "geschichte.txt") {
    // A pact, March booked and closed, April with one deposit: the month a command books in.
    const fs::path klein = dir_ / "klein.txt";
    // The amount 40,50 is in quotes because the comma also separates the fields of a script line.
    SchreibeDatei(klein, AlsDatei("NeuPakt,01.03.2006\n"
                                  "Einzahlg,Elvorn,100\n"
                                  "Einzahlg,Tarvik,100\n"
                                  "Datum,15.03.2006\n"
                                  "Auszahlg,Elvorn,\"40,50\"\n"
                                  "Monatsab,200603\n"
                                  "Datum,02.04.2006\n"
                                  "Einzahlg,Elvorn,100\n"));
    SchreibeDatei(skript_, bench::ErzeugeGeschichte(10, 20).skript);
    fs::create_directory(geschichte_);
    fs::create_directory(leer_);
    // qvt itself builds the starting book, undisturbed, so its files are just what the program
    // writes.
    const TLauf lauf = Qvt({"-C", geschichte_.string(), "autobuchen", klein.string()});
    // Without this book the cases that start from it would compare nothing useful, so the
    // constructor throws and passes on qvt's own message.
    if (lauf.status != 0) throw std::runtime_error("Buch vorher nicht angelegt: " + lauf.err);
}

std::vector<std::string> TWerkstatt::Argumente(const TBefehlsFall& fall,
                                               const fs::path& buch) const {
    std::vector<std::string> args = {"-C", buch.string()};
    // Only an argument that equals "@GESCHICHTE" as a whole is replaced; the others go through as
    // they are.
    for (const std::string& a : fall.argumente)
        args.push_back(a == "@GESCHICHTE" ? skript_.string() : a);
    return args;
}

} // namespace qvt::test
