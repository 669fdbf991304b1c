// The log's chain: whatever is changed outside the program, a data file or a line of the log,
// pruefen names it; a book the program alone wrote has no finding, across taking back,
// restoring and a log set aside.
#include "cli/qvtlauf.h"
#include "geschichte.h"
#include "report/kette.h"
#include "testhilfen.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// A 30-year book of 50 partners, replayed once for all tests, with a deposit taken back and
// restored after the replay.
class Kette : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!HatDeutschesLocale()) return;
        wurzel_ = new TTempVerzeichnis;
        const fs::path buch = *wurzel_ / "buch";
        fs::create_directory(buch);
        SchreibeDatei(*wurzel_ / "s.txt", bench::ErzeugeGeschichte(30, 50).skript);
        for (std::vector<std::string> a :
             {std::vector<std::string>{"autobuchen", (*wurzel_ / "s.txt").string()},
              {"einzahlen", "Teilhaber01", "--ja"},
              {"rueckgaengig", "--ja"},
              {"wiederherstellen", "--ja"}}) {
            a.insert(a.begin(), {"-C", buch.string()});
            const TLauf l = Qvt(a);
            ASSERT_EQ(l.status, 0) << a[2] << ": " << l.err;
        }
    }
    static void TearDownTestSuite() {
        delete wurzel_;
        wurzel_ = nullptr;
    }
    void SetUp() override {
        if (!wurzel_) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    }
    // A copy of the book to change.
    fs::path Kopie() {
        const fs::path ziel = kopien_ / "buch";
        fs::copy(*wurzel_ / "buch", ziel, fs::copy_options::recursive);
        return ziel;
    }
    static TLauf Pruefen(const fs::path& buch) { return Qvt({"-C", buch.string(), "pruefen"}); }

    static TTempVerzeichnis* wurzel_;
    TTempVerzeichnis kopien_;
};
TTempVerzeichnis* Kette::wurzel_ = nullptr;

std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> zeilen;
    for (std::size_t von = 0; von < text.size();) {
        const std::size_t lf = text.find('\n', von);
        zeilen.push_back(text.substr(von, lf - von));
        von = lf + 1;
    }
    return zeilen;
}

void SchreibeZeilen(const fs::path& p, const std::vector<std::string>& zeilen) {
    std::string text;
    for (const std::string& z : zeilen)
        text += z + "\n";
    SchreibeDatei(p, text);
}

TEST_F(Kette, EinAbgespieltesBuchZurueckgenommenUndWiederhergestelltHatKeinenBefund) {
    const TLauf l = Pruefen(*wurzel_ / "buch");
    EXPECT_EQ(l.status, 0) << l.aus;
    EXPECT_EQ(l.aus, "");
    // The replay is one line, whatever it booked.
    const auto zeilen = Zeilen(LiesDatei(*wurzel_ / "buch/.quorvantel/protokoll"));
    EXPECT_EQ(zeilen.size(), 4u);
}

struct TEingriff {
    const char* name;
    std::function<void(const fs::path& buch)> tun;
    const char* befund; // a line pruefen prints
};

void PrintTo(const TEingriff& e, std::ostream* os) {
    *os << e.name;
}

class KetteEingriff : public Kette, public testing::WithParamInterface<TEingriff> {};

TEST_P(KetteEingriff, WirdVonPruefenGenannt) {
    const fs::path buch = Kopie();
    GetParam().tun(buch);
    const TLauf l = Pruefen(buch);
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.aus.find(std::string(GetParam().befund) + "\n"), std::string::npos) << l.aus;
}

constexpr const char* Log = ".quorvantel/protokoll";

INSTANTIATE_TEST_SUITE_P(
    Faelle, KetteEingriff,
    testing::Values(
        TEingriff{"KasseVonHand",
                  [](const fs::path& b) {
                      std::string k = LiesDatei(b / "A_Kassendaten200001.qvt");
                      k.insert(k.find("\r\n"), " ");
                      SchreibeDatei(b / "A_Kassendaten200001.qvt", k);
                  },
                  "A_Kassendaten200001.qvt: Die Datei wurde außerhalb des Programms geändert."},
        TEingriff{"TeilhaberEntfernt", [](const fs::path& b) { fs::remove(b / "Teilhaber03.qvt"); },
                  "Teilhaber03.qvt: Die Datei wurde außerhalb des Programms entfernt."},
        TEingriff{"DateiHinzu",
                  [](const fs::path& b) {
                      fs::copy_file(b / "A_Anwaltshonorare199601.qvt",
                                    b / "A_Anwaltshonorare199501.qvt");
                  },
                  "A_Anwaltshonorare199501.qvt: Die Datei wurde außerhalb des Programms "
                  "angelegt."},
        TEingriff{"ZeileEntfernt",
                  [](const fs::path& b) {
                      auto z = Zeilen(LiesDatei(b / Log));
                      z.erase(z.begin() + 2);
                      SchreibeZeilen(b / Log, z);
                  },
                  ".quorvantel/protokoll: Zeile 3: Die Prüfsumme der Zeile davor stimmt nicht; "
                  "eine Zeile davor wurde entfernt oder geändert."},
        TEingriff{"ZeileGeaendert",
                  [](const fs::path& b) {
                      auto z = Zeilen(LiesDatei(b / Log));
                      z[1].replace(z[1].find("einzahlen Teilhaber01"), 21, "einzahlen Teilhaber02");
                      SchreibeZeilen(b / Log, z);
                  },
                  ".quorvantel/protokoll: Zeile 2: Die Prüfsumme der Zeile stimmt nicht; die "
                  "Zeile wurde außerhalb des Programms geändert."},
        TEingriff{"SummeGeaendert",
                  [](const fs::path& b) {
                      auto z = Zeilen(LiesDatei(b / Log));
                      char& c = z[3][z[3].size() - 1];
                      c = c == '0' ? '1' : '0';
                      SchreibeZeilen(b / Log, z);
                  },
                  ".quorvantel/protokoll: Zeile 4: Die Prüfsumme der Zeile stimmt nicht; die "
                  "Zeile wurde außerhalb des Programms geändert."}),
    [](const testing::TestParamInfo<TEingriff>& i) { return std::string(i.param.name); });

// The line a printed report carries: intact up to the last line, or where the chain breaks.
TEST_F(Kette, DieZeileDesBerichtsSagtObDieKetteHeilIst) {
    const fs::path buch = Kopie();
    TArbeitsverzeichnis im(buch);
    const std::string vermerk = KettenVermerk(".");
    EXPECT_EQ(vermerk.rfind("Protokollkette intakt bis Zeile 4 (", 0), 0u) << vermerk;
    EXPECT_EQ(vermerk.back(), '.');
    auto z = Zeilen(LiesDatei(buch / Log));
    z.erase(z.begin() + 2);
    SchreibeZeilen(buch / Log, z);
    EXPECT_EQ(KettenVermerk("."),
              "Protokollkette unterbrochen: .quorvantel/protokoll: Zeile 3: Die Prüfsumme der "
              "Zeile davor stimmt nicht; eine Zeile davor wurde entfernt oder geändert.");
}

// A command's start names the pact or the open month's cash file changed since the last
// command, and goes on.
TEST_F(Kette, EinBefehlNenntDenAussenGeaendertenPaktBevorErLaeuft) {
    const fs::path buch = Kopie();
    SchreibeDatei(buch / "A_Quorvantel.qvt", LiesDatei(buch / "A_Quorvantel.qvt") + "\r\n");
    const TLauf l = Qvt({"-C", buch.string(), "einzahlen", "Teilhaber07", "--ja"});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.err.find("Hinweis: Seit dem letzten Befehl außerhalb des Programms geändert: "
                         "A_Quorvantel.qvt."),
              std::string::npos)
        << l.err;
    const TLauf sauber = Qvt({"-C", (*wurzel_ / "buch").string(), "pruefen"});
    EXPECT_EQ(sauber.err.find("außerhalb"), std::string::npos) << sauber.err;
}

// Every command that only reads gives the same notice as a writer's start, while another
// program holds the book and without writing a byte; on a book only the program changed, none.
// pruefen names such files as findings of its own instead.
TEST(KetteLeser, JederLeserNenntDieAussenGeaenderteKassendatei) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis buch;
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch.Pfad().string()});
        return Qvt(a);
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(qvt({"einzahlen", "Elvorn"}).status, 0);
    fs::path kasse;
    for (const auto& e : fs::directory_iterator(buch.Pfad()))
        if (e.path().filename().string().rfind("A_Kassendaten", 0) == 0) kasse = e.path();
    ASSERT_FALSE(kasse.empty());
    const std::string hinweis = "Hinweis: Seit dem letzten Befehl außerhalb des Programms "
                                "geändert: " +
                                kasse.filename().string() +
                                ". \"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt "
                                "alles, was das Protokoll davon weiß.\n";
    const std::vector<std::vector<std::string>> leser = {
        {"status"},          {"verlauf"}, {"verlauf", "--csv"}, {"buchungen"},
        {"konto", "Elvorn"}, {"journal"}, {"protokoll"}};
    // The lock a writer holds: a reader that took it would fail.
    const int sperre = ::open(buch.Pfad().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sperre, 0);
    ASSERT_EQ(::flock(sperre, LOCK_EX | LOCK_NB), 0);
    for (const bool geaendert : {false, true}) {
        if (geaendert) SchreibeDatei(kasse, LiesDatei(kasse) + "\r\n");
        const auto vorher = Bestand(buch.Pfad());
        const std::string protokoll = LiesDatei(buch / Log);
        for (const auto& a : leser) {
            SCOPED_TRACE(a[0] + (geaendert ? " nach der Änderung" : " ohne Änderung"));
            const TLauf l = qvt(a);
            EXPECT_EQ(l.status, 0) << l.err;
            if (geaendert)
                EXPECT_EQ(l.err, hinweis);
            else
                EXPECT_EQ(l.err, "");
            EXPECT_EQ(Bestand(buch.Pfad()), vorher);
            EXPECT_EQ(LiesDatei(buch / Log), protokoll);
        }
    }
    ::close(sperre);
    // pruefen names the file as its finding, not a second time as a notice.
    const TLauf p = qvt({"pruefen"});
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err.find("Hinweis: Seit"), std::string::npos) << p.err;
    EXPECT_NE(p.aus.find(kasse.filename().string()), std::string::npos) << p.aus;
}

// A log written before the chain goes on with a line that says so and begins it; from there
// on a change shows.
TEST(KetteAlt, EinProtokollVonVorDerKetteBeginntEinesMitEinerZeileDieDasSagt) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis buch;
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch.Pfad().string()});
        return Qvt(a);
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(qvt({"einzahlen", "Elvorn"}).status, 0);
    const std::string alt = OhneKette(LiesDatei(buch / Log));
    SchreibeDatei(buch / Log, alt);
    EXPECT_EQ(qvt({"pruefen"}).status, 0); // no chain: nothing to tell
    ASSERT_EQ(qvt({"einzahlen", "Bertholt"}).status, 0);
    const auto zeilen = Zeilen(LiesDatei(buch / Log));
    ASSERT_EQ(zeilen.size(), 4u);
    EXPECT_EQ(OhneKette(zeilen[0] + "\n" + zeilen[1] + "\n"), alt);
    EXPECT_NE(zeilen[2].find("\t-\tprotokoll\tKette begonnen; die Zeilen davor tragen keine "
                             "Prüfsummen\t"),
              std::string::npos)
        << zeilen[2];
    TLauf l = qvt({"pruefen"});
    EXPECT_EQ(l.status, 0) << l.aus;
    std::string e = LiesDatei(buch / "Elvorn.qvt");
    SchreibeDatei(buch / "Elvorn.qvt", e + "\r\n");
    l = qvt({"pruefen"});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.aus.find("Elvorn.qvt: Die Datei wurde außerhalb des Programms geändert.\n"),
              std::string::npos)
        << l.aus;
}

// Logs set aside: each new one begins a chain whose first line states every file, so the
// book stays without finding and a change shows after it.
TEST(KetteAlt, DieKetteGehtUeberEinBeiseitegelegtesProtokollWeiter) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis buch;
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch.Pfad().string()});
        return Programm(QVT_PROGRAMM, a, {{"QVT_PROTOKOLL_GRENZE", "600"}});
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    for (const char* n : {"Elvorn", "Bertholt", "Carlotta", "Dorothea", "Emmerich"})
        ASSERT_EQ(qvt({"einzahlen", n}).status, 0);
    ASSERT_EQ(qvt({"rueckgaengig", "--ja"}).status, 0);
    std::size_t abgelegt = 0;
    for (const auto& e : fs::directory_iterator(buch / ".quorvantel"))
        abgelegt += e.path().filename().string().rfind("protokoll-", 0) == 0;
    ASSERT_GE(abgelegt, 2u);
    EXPECT_NE(LiesDatei(buch / Log).find("\"; Kette begonnen\t"), std::string::npos);
    TLauf l = qvt({"pruefen"});
    EXPECT_EQ(l.status, 0) << l.aus;
    fs::remove(buch / "Dorothea.qvt");
    l = qvt({"pruefen"});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.aus.find("Dorothea.qvt: Die Datei wurde außerhalb des Programms entfernt.\n"),
              std::string::npos)
        << l.aus;
}

} // namespace
} // namespace qvt::test
