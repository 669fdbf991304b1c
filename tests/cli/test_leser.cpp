// qvt status only reads: it runs while another program holds the book, writes nothing, and
// shows a committed state of the book even while commits go on beside it.
#include "book/buch.h"
#include "cli/qvtlauf.h"
#include "fs/dateisystem.h"
#include "fs/sperre.h"
#include "store/region.h"
#include "testhilfen.h"
#include "transaction/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

std::string StatusText(const TAnzeigeDaten& d) {
    const std::string strich = "---";
    const auto& w = d.werte;
    return "Buchungsmonat: " + d.buchMonat + "\n" +
           "Eingangsbuchungen: " + (w ? w->einBuchungen : strich) + "\n" +
           "Ausgangsbuchungen: " + (w ? w->ausBuchungen : strich) + "\n" +
           "Kasse: " + (w ? w->kasse : strich) + "\n" +
           "Sozialanteil: " + (w ? w->sozialanteil : strich) + "\n" +
           "Eigenanteil: " + (w ? w->eigenanteil : strich) + "\n";
}

// Every file of the book with its bytes, the hidden folder included.
std::map<std::string, std::string> Buch(const fs::path& dir) {
    std::map<std::string, std::string> inhalt;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        inhalt[fs::relative(e.path(), dir).string()] =
            e.is_regular_file() ? LiesDatei(e.path()) : "<Ordner>";
    return inhalt;
}

class LesenNebenBefehlen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    }
    TLauf Status() { return Qvt({"-C", dir_.Pfad().string(), "status"}); }
    TTempVerzeichnis dir_;
};

// The writer of the stream: holds the book's lock like the open window and commits one
// command after the other through the book, noting the display after each.
class TSchreiber : public TOberflaeche {
public:
    TAnzeigeDaten letzte;
    void Anzeige(const TAnzeigeDaten& d) override {
        auto alt = letzte.werte;
        letzte = d;
        if (!letzte.werte) letzte.werte = alt;
    }
    void Hinweis(const std::string&) override {}
    bool Frage(const std::string&, const std::string&) override { return true; }
    TDateTime Heute() override { return heute; }
    TDateTime heute = KodiereDatum(2026, 1, 1);
};

// In a child process; tells the parent through bereit once it holds the lock, writes each
// committed state to zustaende, and exits with the number of commands that did not run.
[[noreturn]] void SchreibeStrom(const fs::path& dir, int bereit, int zustaende, int befehle) {
    int nichtAusgefuehrt = 0;
    try {
        if (::chdir(dir.c_str()) != 0) ::_exit(100);
        TVerzeichnisSperre sperre;
        if (::write(bereit, "x", 1) != 1) ::_exit(101);
        ::close(bereit);
        TSchreiber ui;
        TDateisystem dateisystem(true);
        TBuch buch(ui, dateisystem, TRegion::Deutsch());
        auto notiere = [&] {
            const std::string text = StatusText(ui.letzte) + "\n";
            if (::write(zustaende, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                ::_exit(102);
        };
        buch.Start();
        notiere();
        const char* teilhaber[] = {"Elvorn", "Tamberlind", "Yselde"};
        for (int i = 0; i < befehle; ++i) {
            // A month: three deposits, two payouts, the closing, which changes the pact and
            // opens the next month's cash file in one commit.
            ui.heute += 1; // each payout a day of its own
            TBefehlsErgebnis e;
            switch (i % 6) {
            case 0:
            case 1:
            case 2:
                e = buch.BefehlEinzahlen(teilhaber[i % 6], buch.EinBetragText());
                break;
            case 3:
            case 4:
                e = buch.BefehlAuszahlen(teilhaber[i % 6 - 3], "12,5");
                break;
            default:
                e = buch.BefehlMonatAbschliessen();
            }
            if (e.art != TBefehlsErgebnis::TArt::Ausgefuehrt) ++nichtAusgefuehrt;
            notiere();
        }
    } catch (...) {
        ::_exit(103);
    }
    ::_exit(nichtAusgefuehrt > 99 ? 99 : nichtAusgefuehrt);
}

TEST_F(LesenNebenBefehlen, SiehtWaehrendEinesStromsVonBefehlenNurGeschriebeneStaende) {
    ASSERT_EQ(Qvt({"-C", dir_.Pfad().string(), "pakt-anlegen", "--ja"}).status, 0);
    const TLauf anfang = Status();
    ASSERT_EQ(anfang.status, 0) << anfang.err;

    constexpr int Befehle = 600;
    const fs::path zustandsDatei =
        dir_.Pfad().parent_path() / (dir_.Pfad().filename().string() + ".zustaende");
    const int zustaende = ::open(zustandsDatei.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(zustaende, 0);
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t schreiber = ::fork();
    ASSERT_GE(schreiber, 0);
    if (schreiber == 0) {
        ::close(rohr[0]);
        SchreibeStrom(dir_.Pfad(), rohr[1], zustaende, Befehle);
    }
    ::close(rohr[1]);
    ::close(zustaende);
    char zeichen;
    ASSERT_EQ(::read(rohr[0], &zeichen, 1), 1) << "der Schreiber hat die Sperre nicht bekommen";
    ::close(rohr[0]);

    // Readers one after the other until the writer is done.
    std::vector<TLauf> laeufe;
    int status = 0;
    while (::waitpid(schreiber, &status, WNOHANG) == 0)
        laeufe.push_back(Status());
    const double sekunden =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "Befehle, die nicht ausgeführt wurden, oder ein Fehler";

    std::set<std::string> geschrieben{anfang.aus};
    const std::string alle = LiesDatei(zustandsDatei);
    fs::remove(zustandsDatei);
    for (std::size_t pos = 0, ende; (ende = alle.find("\n\n", pos)) != std::string::npos;
         pos = ende + 2)
        geschrieben.insert(alle.substr(pos, ende + 1 - pos));
    ASSERT_GE(geschrieben.size(), static_cast<std::size_t>(Befehle));

    int gesperrt = 0, gescheitert = 0, fremd = 0;
    std::set<std::string> gesehen;
    for (const TLauf& l : laeufe) {
        if (l.err.find("bereits von einem anderen") != std::string::npos) ++gesperrt;
        if (l.status != 0) {
            ++gescheitert;
            ADD_FAILURE() << "Status " << l.status << ": " << l.err;
            continue;
        }
        if (!geschrieben.count(l.aus)) {
            ++fremd;
            ADD_FAILURE() << "kein geschriebener Stand:\n" << l.aus;
        }
        gesehen.insert(l.aus);
    }
    std::printf("Lesungen: %zu während %d Befehlen (%.1f s), verschiedene Stände gesehen: %zu, "
                "gescheitert: %d, davon an der Sperre: %d, kein geschriebener Stand: %d\n",
                laeufe.size(), Befehle, sekunden, gesehen.size(), gescheitert, gesperrt, fremd);
    EXPECT_EQ(gesperrt, 0);
    // The reads ran beside the commits, not before or after them.
    EXPECT_GE(gesehen.size(), 10u);
}

// What status finds and a start would repair or initialise it leaves as it is.
struct TLeseFall {
    const char* name;
    void (*vorbereiten)(const fs::path& dir);
    int status;
    const char* aus; // found in standard output
    const char* err; // the start of standard error
};

void PrintTo(const TLeseFall& f, std::ostream* os) {
    *os << f.name;
}

class LeserFall : public LesenNebenBefehlen, public ::testing::WithParamInterface<TLeseFall> {};

TEST_P(LeserFall, SchreibtNichts) {
    const auto& f = GetParam();
    ASSERT_EQ(Qvt({"-C", dir_.Pfad().string(), "pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(Qvt({"-C", dir_.Pfad().string(), "einzahlen", "Elvorn"}).status, 0);
    f.vorbereiten(dir_.Pfad());
    const auto vorher = Buch(dir_.Pfad());
    const TLauf l = Status();
    EXPECT_EQ(l.status, f.status);
    EXPECT_NE(l.aus.find(f.aus), std::string::npos) << l.aus;
    EXPECT_EQ(l.err.rfind(f.err, 0), 0u) << l.err;
    EXPECT_EQ(Buch(dir_.Pfad()), vorher);
}

// A temporary file while another program holds the book is its commit under way and stays;
// while none does it is what a crash left, and status clears it as every start does.
TEST_F(LesenNebenBefehlen, TemporaereDateiNurOhneHalterEntfernt) {
    ASSERT_EQ(Qvt({"-C", dir_.Pfad().string(), "pakt-anlegen", "--ja"}).status, 0);
    const fs::path temp = dir_ / ".Elvorn.qvt.tmp-Ab12Cd";
    SchreibeDatei(temp, "h");
    {
        TArbeitsverzeichnis im(dir_.Pfad());
        TVerzeichnisSperre sperre;
        EXPECT_EQ(Status().status, 0);
        EXPECT_TRUE(fs::exists(temp));
    }
    EXPECT_EQ(Status().status, 0);
    EXPECT_FALSE(fs::exists(temp));
}

void OhneKassendatei(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("A_Kassendaten", 0) == 0) fs::remove(e.path());
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, LeserFall,
    ::testing::Values(
        // The start would open it anew; a reader has nothing to count.
        TLeseFall{"OhneKassendatei", OhneKassendatei, 0,
                  "Eingangsbuchungen: ---\nAusgangsbuchungen: ---\nKasse: ---\nSozialanteil: 0,5\n",
                  ""},
        // A whole journal that names a file outside the book: no start obeys it, and the
        // reader ends at once with the message rather than waiting for a quiet book.
        TLeseFall{"JournalLiegtNoch",
                  [](const fs::path& dir) {
                      fs::create_directory(dir / ".quorvantel");
                      const TJournalEintrag e{"../Elvorn.qvt", std::string("[Kopf]\r\n"), {}};
                      SchreibeDatei(dir / ".quorvantel" / "journal", JournalText("", {&e}));
                  },
                  1, "", "Fehler: Das Journal \""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvt::test
