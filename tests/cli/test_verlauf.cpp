// The book's readers from the shell: golden outputs of a small fixture book, the CSV read back,
// the journal balanced by ledger against qvt status, and the check's exit status.
#include "cli/qvtlauf.h"
#include "fs/sperre.h"
#include "geschichte.h"
#include "report/buchlesen.h"
#include "store/ini.h"
#include "testhilfen.h"
#include "transaction/transaktion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Every file under dir with its bytes.
std::map<std::string, std::string> AlleDateien(const fs::path& dir) {
    // Keyed by the full path. Anything that is not a regular file gets a fixed marker, so a folder
    // that appears or vanishes shows in a comparison even when it is empty.
    std::map<std::string, std::string> d;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            d[e.path().string()] = LiesDatei(e.path());
        else
            d[e.path().string()] = "(Ordner)";
    return d;
}

// GoogleTest builds the fixture anew for each test, so every test has its own book and may damage
// its files without disturbing the others.
class Leser : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
        // The book is made by running a script of bookings through the program itself, in a folder
        // that is empty until then.
        TLauf l = Qvt({"-C", buch.Pfad().string(), "autobuchen", Testdaten("verlauf/skript.txt")});
        ASSERT_EQ(l.status, 0) << l.err;
    }
    // Puts -C and the book's folder ahead of the command. The list is taken by value, so the
    // insertion leaves the caller's list, such as a row of the table below, as it was.
    TLauf Im(std::vector<std::string> argumente) {
        argumente.insert(argumente.begin(), {"-C", buch.Pfad().string()});
        return Qvt(argumente);
    }
    TTempVerzeichnis buch;
};

// Each output against its golden file; QVT_FIXTURES_NEU=1 writes them anew on purpose.
TEST_F(Leser, GoldeneAusgabenDesTestbuchs) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> faelle = {
        {"verlauf.txt", {"verlauf"}},
        {"verlauf.csv", {"verlauf", "--csv"}},
        {"verlauf.json", {"verlauf", "--json"}},
        {"verlauf_200612.txt", {"verlauf", "--von", "200612", "--bis", "200612"}},
        {"buchungen.txt", {"buchungen"}},
        {"buchungen.csv", {"buchungen", "--csv"}},
        {"buchungen.json", {"buchungen", "--json"}},
        {"buchungen_yselde_200612.txt",
         {"buchungen", "--monat", "200612", "--teilhaber", "Yselde"}},
        {"konto_elvorn.txt", {"konto", "Elvorn"}},
        {"konto_elvorn.csv", {"konto", "Elvorn", "--csv"}},
        {"konto_elvorn.json", {"konto", "Elvorn", "--json"}},
        {"journal.ledger", {"journal"}},
    };
    // Only the presence of the variable counts, not its value: QVT_FIXTURES_NEU=0 writes the files
    // anew as well.
    const bool neu = std::getenv("QVT_FIXTURES_NEU") != nullptr;
    // One snapshot ahead of all the runs, so a write by one of the readers shows in the comparison
    // after the loop.
    const auto vorher = AlleDateien(buch.Pfad());
    for (const auto& [datei, argumente] : faelle) {
        SCOPED_TRACE(datei);
        TLauf l = Im(argumente);
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.err, "");
        const std::string golden = Testdaten("verlauf/erwartet/" + datei);
        // Written before the comparison, which then holds trivially; in such a run only the exit
        // status, the empty standard error and the untouched book are still tested.
        if (neu) SchreibeDatei(golden, l.aus);
        EXPECT_EQ(l.aus, LiesDatei(golden));
    }
    EXPECT_EQ(AlleDateien(buch.Pfad()), vorher); // nothing written, the hidden folder included
}

// A CSV parser as a spreadsheet reads the file: semicolons, quoted fields, CR LF.
std::vector<std::vector<std::string>> LiesCsv(const std::string& text, char trenner) {
    // Begins with one empty row, so that zeilen.back() is valid from the first character. For
    // example, "a;b" in quotes, then ;c and CR LF give one row with the two fields a;b and c.
    std::vector<std::vector<std::string>> zeilen(1);
    std::string feld;
    bool zitat = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (zitat) {
            // Inside quotes a doubled quote stands for one quote character, and the second is
            // skipped. A single one ends the quoted part; separators and line ends before it
            // belong to the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                feld += '"';
                ++i;
            } else if (c == '"') {
                zitat = false;
            } else {
                feld += c;
            }
        } else if (c == '"') {
            zitat = true;
        } else if (c == trenner) {
            zeilen.back().push_back(feld);
            feld.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // A row ends only at CR LF: the last field is stored, a new row begun and the LF
            // skipped. A CR or LF on its own is kept as part of the field.
            zeilen.back().push_back(feld);
            feld.clear();
            zeilen.emplace_back();
            ++i;
        } else {
            feld += c;
        }
    }
    // The final CR LF has opened a row that stays empty, and it is dropped here. The text has to
    // end in CR LF, since a field is stored only at a separator or a line end.
    if (zeilen.back().empty()) zeilen.pop_back();
    return zeilen;
}

TEST_F(Leser, CsvLiestSichZuDenselbenZahlenZurueck) {
    const TRegion r = TRegion::Deutsch();
    // Read straight from the book's files, not through the command, so the CSV is compared with
    // figures that never passed through its output.
    const TBuchStand st = LiesBuch(buch.Pfad().string(), r);
    const auto zeilen = LiesCsv(Im({"verlauf", "--csv"}).aus, ';');
    // One row for each month and the header. It is an ASSERT because the loop reads zeilen[i + 1].
    ASSERT_EQ(zeilen.size(), st.monate.size() + 1);
    // An empty cell becomes nullopt and not zero, so a month without a figure is told apart from
    // one whose figure is 0. Text that is no amount fails the test here.
    auto zahl = [&](const std::string& f) -> std::optional<Currency> {
        if (f.empty()) return std::nullopt;
        auto c = TextZuBetrag(f, r);
        EXPECT_TRUE(c) << f;
        return c;
    };
    for (std::size_t i = 0; i < st.monate.size(); ++i) {
        const auto& z = zeilen[i + 1];
        const TMonatsZahlen& m = st.monate[i];
        ASSERT_EQ(z.size(), 12u);
        EXPECT_EQ(z[0], m.monat);
        EXPECT_EQ(zahl(z[2]), m.einzahlungen);
        EXPECT_EQ(zahl(z[4]), m.auszahlungen);
        EXPECT_EQ(zahl(z[6]), m.eigenanteile);
        EXPECT_EQ(zahl(z[7]), m.honorare);
        EXPECT_EQ(zahl(z[8]), m.uebertrag);
        EXPECT_EQ(zahl(z[9]), m.kasse);
        // A count, not an amount, so it is compared as text; without a count the cell has to be
        // empty.
        EXPECT_EQ(z[3], m.einAnzahl ? std::to_string(*m.einAnzahl) : "");
        // The share is a real number while the cell holds an amount, so it is converted with
        // RealZuCurrency before the comparison.
        if (m.anteil) {
            EXPECT_EQ(zahl(z[10]), RealZuCurrency(*m.anteil));
        }
    }
    // Windows-1252 as asked: the header's "Ü" is one byte, and no byte-order mark before it.
    const std::string cp = Im({"verlauf", "--csv", "--windows-1252"}).aus;
    // rfind with position 0 can match only at the very start, so this fails if any byte comes
    // before "Monat".
    EXPECT_EQ(cp.rfind("Monat;", 0), 0u);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the "b" and "e" of "bertrag" would become part of the escape.
    EXPECT_NE(cp.find("\xDC"
                      "bertrag"),
              std::string::npos);
}

TEST_F(Leser, LeserBrauchenKeineSperreUndLehnenFalscheOptionenAb) {
    {
        // The lock is given no path, so the working directory has to be the book before it is
        // taken. Both end with the block, the lock first.
        TArbeitsverzeichnis im(buch.Pfad());
        TVerzeichnisSperre sperre; // as an open window holds it
        EXPECT_EQ(Im({"verlauf"}).status, 0);
        EXPECT_EQ(Im({"status"}).status, 0);
        EXPECT_EQ(Im({"protokoll"}).status, 0);
        EXPECT_EQ(Im({"pruefen"}).status, 0);
        EXPECT_EQ(Im({"einzahlen", "Elvorn"}).status, 1); // a command that writes waits its turn
    }
    // Status 2 is for a wrong call, such as a year where a month like 200612 is wanted. Status 3,
    // further down, is for a proper call that cannot be carried out.
    EXPECT_EQ(Im({"verlauf", "--von", "2006"}).status, 2);
    EXPECT_EQ(Im({"verlauf", "--csv", "--json"}).status, 2);
    EXPECT_EQ(Im({"buchungen", "--von", "200611"}).status, 2); // not an option of buchungen
    TLauf l = Im({"konto", "Niemand"});
    EXPECT_EQ(l.status, 3);
    EXPECT_EQ(l.err, "Hinweis: Dieser Teilhaber existiert nicht.\n");
    TTempVerzeichnis leer;
    l = Qvt({"-C", leer.Pfad().string(), "verlauf"});
    EXPECT_EQ(l.status, 3);
    EXPECT_EQ(l.err, "Nicht ausgeführt: es existiert kein Pakt.\n");
}

TEST_F(Leser, PruefenEndetMitNullBeiStimmigemBuchUndEinsBeiBeschaedigtem) {
    TLauf l = Im({"pruefen"});
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.err, "Geprüft: 11 Dateien, 0 Befunde\n");
    // A file of the user's in the folder is a remark: the book stays consistent.
    SchreibeDatei(buch / "skript.txt", "Elvorn 100\r\n");
    l = Im({"pruefen"});
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.aus, "");
    EXPECT_EQ(l.err, "Hinweis: skript.txt: gehört nicht zum Buch\n"
                     "Geprüft: 11 Dateien, 0 Befunde, 1 Hinweis\n");
    // Goes again, so that the next run reports nothing but the edited file.
    fs::remove(buch / "skript.txt");
    std::string k = LiesDatei(buch / "A_Kassendaten200611.qvt");
    // "Einzahlungen=300" has 16 characters and its replacement as many, so only the amount
    // changes. If the text were not in the file, find would give npos and replace would throw.
    k.replace(k.find("Einzahlungen=300"), 16, "Einzahlungen=250");
    SchreibeDatei(buch / "A_Kassendaten200611.qvt", k);
    l = Im({"pruefen"});
    EXPECT_EQ(l.status, 1);
    // The log's chain names the edit too.
    EXPECT_EQ(l.aus,
              "A_Kassendaten200611.qvt [Kasse] Einzahlungen: erwartet 300,00, gefunden 250,00\n"
              "A_Kassendaten200611.qvt: Die Datei wurde außerhalb des Programms geändert.\n");
    // The check reports and does not repair: the edited amount has to be in the file still.
    EXPECT_EQ(LiesDatei(buch / "A_Kassendaten200611.qvt"), k);
}

// ledger's balance of the exported journal of a ten-year history against qvt status and each
// partner's file.
TEST(Journalexport, LedgerSaldiertEsWieQvtStatusUndDieTeilhaberdateien) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const std::string ledger = "/usr/bin/ledger";
    if (!fs::exists(ledger)) GTEST_SKIP() << "ledger ist nicht installiert (Debian-Paket ledger)";
    // The script and the exported journal go into a folder of their own, because files that are
    // not the book's do not belong beside its data.
    TTempVerzeichnis ablage, buch;
    SchreibeDatei(ablage / "skript.txt", bench::ErzeugeGeschichte(10, 20).skript);
    ASSERT_EQ(
        Qvt({"-C", buch.Pfad().string(), "autobuchen", (ablage / "skript.txt").string()}).status,
        0);
    TLauf j = Qvt({"-C", buch.Pfad().string(), "journal"});
    ASSERT_EQ(j.status, 0) << j.err;
    SchreibeDatei(ablage / "buch.ledger", j.aus);
    // --flat prints each account on a line of its own with its full name, --no-total leaves out
    // the sum at the end, which has no account, and --empty keeps accounts whose balance is zero.
    TLauf b = Programm(
        ledger,
        {"-f", (ablage / "buch.ledger").string(), "balance", "--flat", "--no-total", "--empty"},
        {{"LC_ALL", "C.UTF-8"}});
    ASSERT_EQ(b.status, 0) << b.err;
    std::map<std::string, Currency> saldo;
    std::istringstream zeilen(b.aus);
    for (std::string z; std::getline(zeilen, z);) {
        std::istringstream w(z);
        std::string betrag, waehrung, konto;
        // A line is amount, currency and account, split at white space; this relies on account
        // names without spaces, which the generated partners have.
        w >> betrag >> waehrung >> konto;
        // ledger's amounts are read with the region Rueckfall, those of qvt status further down
        // with the German one.
        auto c = TextZuBetrag(betrag, TRegion::Rueckfall());
        ASSERT_TRUE(c) << z;
        saldo[konto] = *c;
    }
    const TRegion r = TRegion::Deutsch();
    TLauf status = Qvt({"-C", buch.Pfad().string(), "status"});
    // 7 is the length of "Kasse: "; the amount runs from there to the end of the line.
    const auto kasse = status.aus.substr(status.aus.find("Kasse: ") + 7);
    EXPECT_EQ(saldo["Aktiva:Kasse"], *TextZuBetrag(kasse.substr(0, kasse.find('\n')), r));

    TDateisystem dfs(false);
    TTransaktion tx(dfs);
    // The partners' files are opened below by name alone, so the working directory has to be the
    // book while the loop runs.
    TArbeitsverzeichnis im(buch.Pfad());
    for (int i = 1; i <= 20; ++i) {
        // The numbers have two digits, from Teilhaber01 to Teilhaber20, as many as the history was
        // generated with.
        const std::string name = std::string("Teilhaber") + (i < 10 ? "0" : "") + std::to_string(i);
        SCOPED_TRACE(name);
        TIniStore t(name + ".qvt", tx, r);
        auto summe = [&](const char* s) { return RealZuCurrency(t.ReadFloat("Kopfdaten", s, 0)); };
        const std::string k = "Teilhaber:" + name + ":";
        // In the journal a deposit stands on the partner's account with the opposite sign, hence
        // the minus. The raw values are compared, so there is no tolerance for rounding.
        EXPECT_EQ(saldo[k + "Einzahlungen"].raw, -summe("SummeEinz").raw);
        // The journal splits a payout over two accounts while the partner's file keeps one sum, so
        // the two are added first.
        EXPECT_EQ(saldo[k + "Auszahlungen:Sozialanteil"].raw +
                      saldo[k + "Auszahlungen:Eigenanteil"].raw,
                  summe("SummeAusz").raw);
        EXPECT_EQ(saldo[k + "Eigenanteile"].raw, -summe("SummeEigen").raw);
    }
}

// The strict checks of both tools on the journal of a generated history and of partners whose
// names hold what the journal's syntax reads otherwise, and the payees both read from it.
TEST(Journalexport, StrengePruefungenVonLedgerUndHledgerBestehen) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const std::string ledger = "/usr/bin/ledger", hledger = "/usr/bin/hledger";
    if (!fs::exists(ledger)) GTEST_SKIP() << "ledger ist nicht installiert (Debian-Paket ledger)";
    if (!fs::exists(hledger))
        GTEST_SKIP() << "hledger ist nicht installiert (Debian-Paket hledger)";
    // The second book puts "(", "!", ";" and "|" into the names. The payees expected below show
    // the outcome: "!Ann;B|C:D" becomes "_Ann_B_C:D", the colon being kept.
    const std::vector<std::pair<std::string, std::string>> buecher = {
        {"geschichte", bench::ErzeugeGeschichte(2, 5).skript},
        {"namen", "NeuPakt,01.11.2006\r\nEinzahlg,(Bea)Ost,100\r\nEinzahlg,!Ann;B|C:D,100\r\n"
                  "Datum,14.11.2006\r\nAuszahlg,!Ann;B|C:D,\"40,50\"\r\n"
                  "Datum,30.11.2006\r\nMonatsab,200611\r\n"},
    };
    // The first word of each row is the program, the rest its arguments; the loop puts -f and the
    // journal between them.
    const std::vector<std::vector<std::string>> pruefungen = {
        {hledger, "check", "--strict"},
        {ledger, "--pedantic", "balance"},
        {ledger, "--strict", "--check-payees", "balance"},
    };
    const std::map<std::string, std::string> c = {{"LC_ALL", "C.UTF-8"}};
    for (const auto& [name, skript] : buecher) {
        SCOPED_TRACE(name);
        TTempVerzeichnis ablage, buch;
        SchreibeDatei(ablage / "skript.txt", skript);
        TLauf a = Qvt({"-C", buch.Pfad().string(), "autobuchen", (ablage / "skript.txt").string()});
        ASSERT_EQ(a.status, 0) << a.err;
        // A script line that was passed over would leave the later checks with less to test,
        // though autobuchen ended with 0. The search leaves out the word's first letter, so it
        // does not depend on its case or encoding.
        ASSERT_EQ(a.err.find("bersprungen: Zeile"), std::string::npos) << a.err;
        TLauf j = Qvt({"-C", buch.Pfad().string(), "journal"});
        ASSERT_EQ(j.status, 0) << j.err;
        const std::string datei = (ablage / "buch.ledger").string();
        SchreibeDatei(datei, j.aus);
        for (const auto& p : pruefungen) {
            SCOPED_TRACE(p[0] + " " + p[1]);
            std::vector<std::string> argumente = {"-f", datei};
            argumente.insert(argumente.end(), p.begin() + 1, p.end());
            TLauf l = Programm(p[0], argumente, c);
            EXPECT_EQ(l.status, 0) << l.err;
            // The exit status alone is not enough: with --strict ledger only warns about unknown
            // names on standard error and still ends with 0.
            EXPECT_EQ(l.err, "");
        }
        TLauf lp = Programm(ledger, {"-f", datei, "payees"}, c);
        TLauf hp = Programm(hledger, {"-f", datei, "payees"}, c);
        // Both tools have to read the same names; a character that only one of them took as syntax
        // would make the lists differ.
        EXPECT_EQ(lp.aus, hp.aus);
        if (name == "namen") {
            EXPECT_EQ(hp.aus, "Anwalt\n_Ann_B_C:D\n_Bea)Ost\n");
        }
        // The kind of booking is ledger's note (hledger reads it as the comment).
        TLauf n = Programm(ledger, {"-f", datei, "reg", "--format", "%P|%N\n"}, c);
        // The format puts "|" between payee and note, and the note keeps the space that follows
        // its semicolon, hence the space in the text searched for.
        EXPECT_NE(n.aus.find("| Einzahlung\n"), std::string::npos) << n.aus;
        EXPECT_NE(n.aus.find("| Auszahlung\n"), std::string::npos) << n.aus;
    }
}

} // namespace
} // namespace qvt::test
