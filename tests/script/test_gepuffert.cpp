// A replay that writes each file once, as one unit, leaves exactly what writing each line as a
// unit of its own leaves.
#include "base/fehler.h"
#include "geschichte.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <map>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

struct TErgebnis {
    std::map<std::string, std::string> dateien;
    std::string fehler;
    std::vector<std::string> hinweise;
};

// befehlFolgt: started as the qvt command starts, which reads the folder once for the replay.
TErgebnis Spiele(const std::string& skript, TDateisystem& fs, const std::string& ordner,
                 bool zeilenweise, const std::map<std::string, std::string>& vorher = {},
                 bool befehlFolgt = false) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "skript.txt", skript);
    if (!ordner.empty()) fs::create_directory(dir / ordner); // where a data file should go
    for (const auto& [name, bytes] : vorher)
        SchreibeDatei(dir / name, bytes);
    TAufzeichnendeOberflaeche ui;
    TBuch buch(ui, fs, TRegion::Deutsch());
    buch.Start(befehlFolgt);
    TErgebnis e;
    try {
        buch.Autobuchen("skript.txt", zeilenweise);
    } catch (const TQvtFehler& f) {
        e.fehler = f.what();
    }
    // What a later start and command see must be the same too.
    try {
        buch.Start();
        if (buch.PaktExistiert()) buch.BefehlEinzahlen("Nachzuegler", "100");
    } catch (const TQvtFehler& f) {
        e.fehler += std::string(" / danach: ") + f.what();
    }
    for (const auto& d : fs::directory_iterator(dir.Pfad()))
        if (d.path().filename() != ".quorvantel")
            e.dateien[d.path().filename().string()] =
                d.is_directory() ? std::string("<Ordner>") : LiesDatei(d.path());
    e.hinweise = ui.hinweise;
    // The two replays run in different scratch directories.
    for (std::size_t p; (p = e.fehler.find(dir.Pfad().string())) != std::string::npos;)
        e.fehler.replace(p, dir.Pfad().string().size(), "<Verzeichnis>");
    return e;
}

TEST(GepufferteWiedergabe, DieselbenBytesWieZeilenweisesSpeichern) {
    const std::string geschichte = bench::ErzeugeGeschichte(2, 8).skript;
    // A line in the middle of July 1997: after its deposits, among its withdrawals.
    const std::size_t mitte = geschichte.find("Auszahlg", geschichte.find("Datum,01.07.1997"));
    ASSERT_NE(mitte, std::string::npos);
    const std::string monatsab = "Monatsab,199705\r\n";
    const std::size_t imAbschluss = geschichte.find(monatsab);
    ASSERT_NE(imAbschluss, std::string::npos);
    // A partner file the replay finds, with a booking of its own, under another letter case.
    const std::map<std::string, std::string> alteDatei = {
        {"teilhaber02.qvt", AlsDatei("[Kopfdaten]\nTeilhaber=teilhaber02\nSummeEinz=5\n"
                                     "SummeEigen=0\nSummeAusz=0\nAnzahlEinz=1\nAnzahlAusz=0\n\n"
                                     "[Einzahlungen]\n199512_1=5\n\n")}};
    const struct {
        const char* name;
        std::string skript;
        std::string ordner;
        std::map<std::string, std::string> vorher;
    } faelle[] = {
        {"normalesEnde", geschichte, {}, {}},
        // Re-created pact: the closed February is reopened, its deposits refused, and closed again.
        {"neuerPaktMitWiedereroeffnung",
         geschichte.substr(0, mitte) +
             "NeuPakt,03.02.1996\r\nEinzahlg,Teilhaber01,100\r\n"
             "Einzahlg,Neuling,100\r\nAuszahlg,Neuling,\"7,77\"\r\n"
             "Monatsab,199602\r\n" +
             geschichte.substr(mitte),
         {},
         {}},
        // A pact made anew in the open month: its cash file, which the replay holds in its
        // own form, is taken over by a store and booked on.
        {"neuerPaktImOffenenMonat",
         geschichte.substr(0, mitte) + "NeuPakt,15.07.1997\r\nEinzahlg,Neuling,100\r\n" +
             geschichte.substr(mitte),
         {},
         {}},
        {"fehlerImMonat",
         geschichte.substr(0, mitte) + "Einzahlg,Teilhaber03\r\n" + geschichte.substr(mitte),
         {},
         {}},
        // The new partner's file cannot be saved: the error comes at its line, not at the end.
        {"fehlerBeimSpeichern",
         geschichte.substr(0, mitte) + "Einzahlg,Ruunx,100\r\n" + geschichte.substr(mitte),
         "Ruunx.qvt",
         {}},
        // The next month's cash file cannot be saved: the closing fails after fees and share
        // are saved.
        {"fehlerImAbschluss", geschichte, "A_Kassendaten199706.qvt", {}},
        // A deposit that would take the balance beyond Currency is refused with a notice, and
        // the replay goes on.
        {"grosseBetraege",
         geschichte.substr(0, imAbschluss) +
             "Einzahlg,Riese,900000000000000\r\nEinzahlg,Titan,900000000000000\r\n" +
             geschichte.substr(imAbschluss),
         {},
         {}},
        {"vorhandeneDatei", geschichte, {}, alteDatei},
        // A file of a month the replay makes is there already: it is read, not taken as absent.
        {"vorhandeneMonatsdatei",
         geschichte,
         {},
         {{"A_Anwaltshonorare199705.qvt",
           AlsDatei("[Honorare]\nHonorare aus Ausbuchungen=1\n\n")}}},
        // Two withdrawals a day by one partner, and one the cash file's balance refuses after
        // the partner's side took it: it is taken back there too, and its key is free again.
        {"auszahlungenAmSelbenTag",
         geschichte.substr(0, mitte) +
             "Einzahlg,Neuling,100\r\nAuszahlg,Neuling,\"7,77\"\r\nAuszahlg,Neuling,8\r\n"
             "Einzahlg,Grossa,100\r\nEinzahlg,Grossb,100\r\n"
             "Auszahlg,Grossa,500000000000000\r\nAuszahlg,Grossb,500000000000000\r\n"
             "Auszahlg,Neuling,9\r\nAuszahlg,Grossb,5\r\n" +
             geschichte.substr(mitte),
         {},
         {}},
        // One partner under several letter cases, the first of them making the file; a new
        // partner whose first deposit is refused has no file for a withdrawal after it; a day
        // booked again after a later one.
        {"schreibweisenUndAbgelehnte",
         geschichte.substr(0, mitte) +
             "Einzahlg,Neuling,100\r\nAuszahlg,NEULING,5\r\nEinzahlg,neuling,100\r\n"
             "Auszahlg,neuling,6\r\nEinzahlg,Riese,900000000000000\r\n"
             "Einzahlg,Titan,900000000000000\r\nAuszahlg,Titan,5\r\n"
             "Auszahlg,Spaeter,5\r\nEinzahlg,spaeter,100\r\nAuszahlg,SPAETER,\"1,5\"\r\n"
             "Auszahlg,titan,5\r\nDatum,09.07.1997\r\nAuszahlg,Neuling,1\r\n"
             "Datum,08.07.1997\r\nAuszahlg,spaeter,1\r\nAuszahlg,Neuling,2\r\n"
             "Datum,09.07.1997\r\nAuszahlg,neuling,3\r\nDatum,08.07.1997\r\n"
             "Auszahlg,NEULING,4\r\n" +
             geschichte.substr(mitte),
         {},
         {}},
    };
    for (const auto& [name, skript, ordner, vorher] : faelle) {
        SCOPED_TRACE(name);
        TDateisystem gepuffert(true), zeilenweise(false);
        const TErgebnis a = Spiele(skript, gepuffert, ordner, false, vorher);
        const TErgebnis b = Spiele(skript, zeilenweise, ordner, true, vorher);
        EXPECT_EQ(a.fehler, b.fehler);
        EXPECT_EQ(a.hinweise, b.hinweise);
        {
            TDateisystem alsBefehl(true);
            const TErgebnis c = Spiele(skript, alsBefehl, ordner, false, vorher, true);
            EXPECT_EQ(c.fehler, b.fehler);
            EXPECT_EQ(c.hinweise, b.hinweise);
            EXPECT_TRUE(c.dateien == b.dateien);
        }
        ASSERT_EQ(a.dateien.size(), b.dateien.size());
        for (const auto& [datei, text] : b.dateien) {
            auto it = a.dateien.find(datei);
            ASSERT_NE(it, a.dateien.end()) << datei;
            EXPECT_TRUE(it->second == text) << datei;
        }
        const bool mitFehler = std::string(name).rfind("fehler", 0) == 0;
        EXPECT_EQ(a.fehler.empty(), !mitFehler) << a.fehler;
        if (std::string(name) == "auszahlungenAmSelbenTag") {
            ASSERT_EQ(a.hinweise.size(), 1u);
            EXPECT_EQ(a.hinweise[0].rfind(
                          "Die Buchung wird nicht ausgeführt: \"Summe\" in \"A_Kassendaten", 0),
                      0u)
                << a.hinweise[0];
            EXPECT_NE(a.dateien.at("Neuling.qvt").find("_2="), std::string::npos);
            // The refused withdrawal's key is free again for the next on its day.
            EXPECT_NE(a.dateien.at("Grossb.qvt").find("_1="), std::string::npos);
            EXPECT_EQ(a.dateien.at("Grossb.qvt").find("_2="), std::string::npos);
        }
        if (std::string(name) == "schreibweisenUndAbgelehnte") {
            EXPECT_EQ(a.dateien.count("NEULING.qvt") + a.dateien.count("Titan.qvt") +
                          a.dateien.count("titan.qvt") + a.dateien.count("SPAETER.qvt"),
                      0u);
            EXPECT_NE(a.dateien.at("Neuling.qvt").find("AnzahlAusz=6"), std::string::npos);
            EXPECT_NE(a.dateien.at("Neuling.qvt").find("08.07.1997_2="), std::string::npos);
            EXPECT_NE(a.dateien.at("Neuling.qvt").find("09.07.1997_2="), std::string::npos);
            EXPECT_NE(a.dateien.at("spaeter.qvt").find("AnzahlAusz=2"), std::string::npos);
        }
        if (std::string(name) == "vorhandeneDatei") {
            EXPECT_EQ(a.dateien.count("Teilhaber02.qvt"), 0u);
            EXPECT_NE(a.dateien.at("teilhaber02.qvt").find("199512_1=5"), std::string::npos);
        }
        if (std::string(name) == "grosseBetraege") {
            ASSERT_EQ(a.hinweise.size(), 1u);
            EXPECT_EQ(a.hinweise[0].rfind("Die Buchung wird nicht ausgeführt: \"Summe\"", 0), 0u)
                << a.hinweise[0];
        }
    }
}

// A longer script: the same book, the same notices and the same error as line by line, also
// for an error and skipped lines late in it.
TEST(GepufferteWiedergabe, LangesSkriptWieZeilenweise) {
    const std::string geschichte = bench::ErzeugeGeschichte(9, 8).skript;
    const std::size_t spaet = geschichte.find("Datum,01.01.2004");
    ASSERT_NE(spaet, std::string::npos);
    const struct {
        const char* name;
        std::string skript;
    } faelle[] = {
        {"normalesEnde", geschichte},
        {"fehlerSpaet",
         geschichte.substr(0, spaet) + "Datum,31.02.2004\r\n" + geschichte.substr(spaet)},
        {"uebersprungenSpaet", geschichte.substr(0, spaet) +
                                   "Einzahlg,Abc,100\r\nEinzahlg,Neuling,\"1,2,3\"\r\n"
                                   "Auszahlg,Nie/mand,5\r\nEinzahlg,\xc4rger,100\r\n" +
                                   geschichte.substr(spaet)},
    };
    for (const auto& [name, skript] : faelle) {
        SCOPED_TRACE(name);
        TDateisystem gepuffert(true), zeilenweise(false);
        const TErgebnis a = Spiele(skript, gepuffert, {}, false);
        const TErgebnis b = Spiele(skript, zeilenweise, {}, true);
        EXPECT_EQ(a.fehler, b.fehler);
        EXPECT_EQ(a.hinweise, b.hinweise);
        EXPECT_TRUE(a.dateien == b.dateien);
        EXPECT_GT(a.dateien.size(), 200u);
        if (std::string(name) == "fehlerSpaet") {
            EXPECT_NE(a.fehler.find("31.02.2004"), std::string::npos) << a.fehler;
        }
    }
}

// Files of months long closed are written ahead during the replay; when the flush at the end
// fails, none of them, and no temporary file, is left behind.
TEST(GepufferteWiedergabe, GescheiterterFlushAmEndeLaesstNichtsVorausGeschrieben) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "skript.txt", bench::ErzeugeGeschichte(3, 8).skript);
    TDateisystem fs(true);
    int amEnde = 0; // temporary files the end itself writes
    fs.Stoerung = [&](TAufruf a, const std::string&) {
        amEnde += a == TAufruf::Oeffnen;
        return a == TAufruf::Flush ? EIO : 0;
    };
    TAufzeichnendeOberflaeche ui;
    TBuch buch(ui, fs, TRegion::Deutsch());
    buch.Start();
    EXPECT_THROW(buch.Autobuchen("skript.txt"), TQvtFehler);
    std::vector<std::string> uebrig;
    for (const auto& d : fs::recursive_directory_iterator(dir.Pfad()))
        if (!d.is_directory()) uebrig.push_back(d.path().filename().string());
    EXPECT_EQ(uebrig, std::vector<std::string>{"skript.txt"});

    // The same replay without the fault saves 8 partner files, the pact, and a cash and a fee
    // file for each of the 36 months and the month after; most of them were written ahead,
    // though handed to the writer some at a time.
    fs.Stoerung = nullptr;
    buch.Start();
    buch.Autobuchen("skript.txt");
    std::size_t dateien = 0;
    for (const auto& d : fs::recursive_directory_iterator(dir.Pfad())) {
        EXPECT_FALSE(IstTempDatei(d.path().filename().string())) << d.path();
        dateien += !d.is_directory();
    }
    EXPECT_EQ(dateien, 1u + 8 + 1 + 37 + 36);
    EXPECT_LT(amEnde, 40) << amEnde;
}

} // namespace
} // namespace qvt::test
