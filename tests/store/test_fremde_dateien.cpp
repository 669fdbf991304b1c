// Files and names the book is given from outside: names that look like the program's own
// temporary files, links and special files, sizes, contents the store cannot hold as they are.
#include "base/cp1252.h"
#include "base/fehler.h"
#include "base/teilhabername.h"
#include "fs/dateisystem.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// The clean-up at start removes the temporary files of the book's own data files and of its
// journal, and nothing else; with a pact and without one.
TEST(Tempnamen, DieAufraeumungEntferntNurTemporaereDateienDesBuchs) {
    const struct {
        const char* name;
        bool entfernt;
    } faelle[] = {
        {".A_Quorvantel.qvt.tmp-Ab12Cd", true},
        {".Elvorn.qvt.tmp-x1Y2z3", true},
        {".quorvantel/.journal.tmp-QwErTy", true},
        {".notes.tmp-123456", false},
        {".quorvantel/.notes.tmp-123456", false},
        {".ab.tmp-12.qvt", false}, // the file of a partner named ".ab.tmp-12"
        {".a.qvt.tmp-12.qvt", false},
        {".Elvorn.qvt.tmp-12345", false},
        {".Elvorn.qvt.tmp-12_456", false},
        {"Elvorn.qvt.tmp-123456", false},
        {".qvt.tmp-123456", false},
    };
    for (bool pakt : {false, true}) {
        SCOPED_TRACE(pakt ? "mit Pakt" : "ohne Pakt");
        TTestBuch t;
        if (pakt) t.MitPakt();
        fs::create_directories(t.dir / ".quorvantel");
        for (const auto& f : faelle)
            SchreibeDatei(t.dir / f.name, "halb");
        auto erwartet = Bestand(t.dir.Pfad());
        for (const auto& f : faelle)
            if (f.entfernt) erwartet.erase(f.name);
        t.buch.Start();
        EXPECT_EQ(Bestand(t.dir.Pfad()), erwartet);
    }
}

// A name is refused when its file and the temporary file beside it would not fit within the
// longest file name (255 bytes: the name, ".qvt" and 12 bytes of the temporary name); a name
// shaped like a temporary file is a partner like any other and keeps its file.
TEST(Tempnamen, EinNameMussMitSeinerTemporaerenDateiPassen) {
    std::string umlaute;
    for (int i = 0; i < 120; ++i)
        umlaute += "ä";
    const std::string zuLang = "er ist für einen Dateinamen zu lang.";
    const struct {
        std::string name;
        bool gebucht;
    } faelle[] = {
        {".ab.tmp-12", true},
        {".Elvorn.qvt.tmp-123456", true},
        {std::string(239, 'x'), true},
        {std::string(240, 'x'), false},
        {umlaute.substr(2) + "x", true}, // 239 bytes
        {umlaute, false},                // 240 bytes
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.MitPakt();
        const auto vorher = Bestand(t.dir.Pfad());
        const TBefehlsErgebnis e = t.buch.BefehlEinzahlen(f.name, "100");
        if (!f.gebucht) {
            const std::string meldung =
                "Der Teilhabername \"" + f.name + "\" ist nicht zulässig: " + zuLang;
            EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Abgelehnt);
            EXPECT_EQ(t.ui.hinweise, std::vector<std::string>{meldung});
            EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
            continue;
        }
        EXPECT_EQ(e.art, TBefehlsErgebnis::TArt::Ausgefuehrt);
        EXPECT_TRUE(t.ui.hinweise.empty());
        const auto danach = Bestand(t.dir.Pfad());
        ASSERT_TRUE(danach.count(f.name + ".qvt"));
        // The next start's clean-up leaves it.
        t.buch.Start();
        EXPECT_EQ(Bestand(t.dir.Pfad()), danach);
    }
}

// In a replay such a name is skipped at its line, and the lines around it are booked.
TEST(Tempnamen, EinZuLangerNameImSkriptWirdAnSeinerZeileUebersprungen) {
    TTestBuch t;
    t.buch.Start();
    const std::string lang(240, 'x');
    SchreibeDatei(t.dir / "skript.txt", "NeuPakt,01.03.2006\r\nEinzahlg," + lang +
                                            ",100\r\nEinzahlg,Elvorn,100\r\nMonatsab,200603\r\n");
    const TAutobuchenBilanz b = t.buch.Autobuchen("skript.txt");
    EXPECT_EQ(b.buchungen, 1u);
    EXPECT_EQ(b.abschluesse, 1u);
    EXPECT_EQ(t.ui.uebersprungen, std::vector<std::string>{"2: " + *TeilhaberNameFehler(lang)});
    EXPECT_TRUE(t.Da("Elvorn.qvt"));
    EXPECT_TRUE(t.Da("A_Anwaltshonorare200603.qvt"));
    EXPECT_FALSE(t.Da(lang + ".qvt"));
}

void LegeFifoAn(const fs::path& p) {
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}

void LegeSocketAn(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << p;
    ::close(fd);
}

// A data file that is a link out of the book folder, to something that is not a regular file
// or to nothing, or that is itself a FIFO or a socket, and a script that is a FIFO or a device:
// refused with an error naming it, before anything is read from it or written.
TEST(Sonderdateien, WerdenMitIhremNamenAbgelehntUndNichtsWirdGeschrieben) {
    TTempVerzeichnis aussen;
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n";
    SchreibeDatei(aussen / "passwd", passwd);
    const std::string draussen = fs::canonical(aussen / "passwd").string();
    const std::string kasse = "A_Kassendaten200603.qvt";
    const std::string oeffnen = " kann nicht geöffnet werden. ";
    const std::string sonder = "keine gewöhnliche Datei, sondern ";
    auto auszahlen = [](TTestBuch& t) {
        t.ui.antworten = {true};
        t.buch.BefehlAuszahlen("Elvorn", "10");
    };
    auto einzahlen = [](TTestBuch& t) { t.buch.BefehlEinzahlen("Elvorn", "100"); };
    auto start = [](TTestBuch& t) { t.buch.Start(); };
    const struct {
        const char* name;
        std::function<void(TTestBuch&)> vorbereiten, befehl;
        std::function<std::string(TTestBuch&)> meldung;
    } faelle[] = {
        {"VerweisNachAussen",
         [&](TTestBuch& t) {
             fs::remove(t.dir / "Elvorn.qvt");
             fs::create_symlink(aussen / "passwd", t.dir / "Elvorn.qvt");
         },
         auszahlen,
         [&](TTestBuch&) {
             return "Datei " + VollerName("Elvorn.qvt") + oeffnen + "Sie ist ein Verweis auf \"" +
                    draussen + "\" außerhalb des Buchungsverzeichnisses";
         }},
        {"KassendateiNachAussen",
         [&](TTestBuch& t) {
             fs::remove(t.dir / kasse);
             fs::create_symlink(aussen / "passwd", t.dir / kasse);
         },
         start,
         [&](TTestBuch&) {
             return "Datei " + VollerName(kasse) + oeffnen + "Sie ist ein Verweis auf \"" +
                    draussen + "\" außerhalb des Buchungsverzeichnisses";
         }},
        {"VerweisAufEinGeraet",
         [&](TTestBuch& t) {
             fs::remove(t.dir / "Elvorn.qvt");
             fs::create_symlink("/dev/null", t.dir / "Elvorn.qvt");
         },
         einzahlen,
         [&](TTestBuch&) {
             return "Datei " + VollerName("Elvorn.qvt") + oeffnen +
                    "Sie ist ein Verweis auf \"/dev/null\" außerhalb des Buchungsverzeichnisses";
         }},
        {"VerweisAufEinenFifo",
         [&](TTestBuch& t) {
             fs::remove(t.dir / "Elvorn.qvt");
             LegeFifoAn(t.dir / "rohr");
             fs::create_symlink("rohr", t.dir / "Elvorn.qvt");
         },
         einzahlen,
         [&](TTestBuch& t) {
             return "Datei " + VollerName("Elvorn.qvt") + oeffnen + "Sie ist ein Verweis auf \"" +
                    fs::canonical(t.dir / "rohr").string() + "\", und das ist " + sonder +
                    "ein FIFO";
         }},
        {"Fifo",
         [&](TTestBuch& t) {
             fs::remove(t.dir / "Elvorn.qvt");
             LegeFifoAn(t.dir / "Elvorn.qvt");
         },
         einzahlen,
         [&](TTestBuch&) {
             return "Datei " + VollerName("Elvorn.qvt") + oeffnen + "Sie ist " + sonder +
                    "ein FIFO";
         }},
        {"Socket",
         [&](TTestBuch& t) {
             fs::remove(t.dir / kasse);
             LegeSocketAn(t.dir / kasse);
         },
         start,
         [&](TTestBuch&) {
             return "Datei " + VollerName(kasse) + oeffnen + "Sie ist " + sonder + "ein Socket";
         }},
        {"VerweisInsLeere",
         [&](TTestBuch& t) {
             fs::remove(t.dir / "Elvorn.qvt");
             fs::create_symlink("weg.qvt", t.dir / "Elvorn.qvt");
         },
         einzahlen,
         [&](TTestBuch&) {
             return "Datei \"" + VollerName("Elvorn.qvt") +
                    "\" kann nicht erstellt werden. Sie ist ein Verweis auf \"weg.qvt\", und "
                    "dieses Ziel gibt es nicht";
         }},
        {"SkriptAlsFifo", [&](TTestBuch& t) { LegeFifoAn(t.dir / "skript.txt"); },
         [](TTestBuch& t) { t.buch.Autobuchen("skript.txt"); },
         [&](TTestBuch&) {
             return "Das Buchungsskript \"" + VollerName("skript.txt") + "\" ist " + sonder +
                    "ein FIFO";
         }},
        {"SkriptAlsGeraet", [](TTestBuch&) {}, [](TTestBuch& t) { t.buch.Autobuchen("/dev/zero"); },
         [&](TTestBuch&) {
             return "Das Buchungsskript \"/dev/zero\" ist " + sonder + "ein Gerät";
         }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.MitPakt();
        t.buch.BefehlEinzahlen("Elvorn", "100");
        f.vorbereiten(t);
        try {
            t.buch.Start(); // reads the book afresh; fails already where the command is the start
        } catch (const TQvtFehler&) {
        }
        const auto vorher = Bestand(t.dir.Pfad());
        try {
            f.befehl(t);
            ADD_FAILURE() << "kein Fehler";
        } catch (const TQvtFehler& e) {
            EXPECT_EQ(std::string(e.what()), f.meldung(t));
        }
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
        EXPECT_EQ(LiesDatei(aussen / "passwd"), passwd);
    }
}

// A file of that size whose bytes cost no disk: all NUL.
void LegeGrosseDateiAn(const fs::path& p, std::uintmax_t groesse) {
    SchreibeDatei(p, "");
    fs::resize_file(p, groesse);
}

// Scripts and data files up to 64 MiB are read, larger ones refused before they are read.
TEST(Eingabegrenzen, DateienUeber64MiBWerdenAbgelehnt) {
    const std::uintmax_t grenze = std::uintmax_t{64} << 20;
    const std::string zuGross = "größer als 64 MiB (67108865 Bytes); so große Dateien liest "
                                "Quorvantel nicht";
    const std::string kasse = "A_Kassendaten200603.qvt";
    const struct {
        const char* name;
        bool pakt;
        const char* datei;
        std::uintmax_t groesse;
        std::function<void(TTestBuch&)> befehl;
        std::function<std::string()> meldung; // empty: no error
    } faelle[] = {
        {"SkriptZuGross", false, "skript.txt", grenze + 1,
         [](TTestBuch& t) { t.buch.Autobuchen("skript.txt"); },
         [&] { return "Das Buchungsskript \"" + VollerName("skript.txt") + "\" ist " + zuGross; }},
        {"KassendateiZuGross", true, kasse.c_str(), grenze + 1,
         [](TTestBuch& t) { t.buch.Start(); },
         [&] {
             return "Datei " + VollerName(kasse) + " kann nicht geöffnet werden. Sie ist " +
                    zuGross;
         }},
        // Exactly at the limit a script is read: one line, empty up to its NUL.
        {"SkriptAnDerGrenze", false, "skript.txt", grenze,
         [](TTestBuch& t) { EXPECT_EQ(t.buch.Autobuchen("skript.txt").zeilen, 1u); },
         [] { return std::string(); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        if (f.pakt) t.MitPakt();
        LegeGrosseDateiAn(t.dir / f.datei, f.groesse);
        const auto vorher = Bestand(t.dir.Pfad());
        std::string meldung;
        try {
            f.befehl(t);
        } catch (const TQvtFehler& e) {
            meldung = e.what();
        }
        EXPECT_EQ(meldung, f.meldung());
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
    }
}

// A file the store cannot hold as it is stops the command that opens it, naming the file and
// the line, before anything is written; blanks and comments the store drops are no loss.
TEST(Verlust, DateienDieDerStoreNichtHaltenKannBleibenUnberuehrt) {
    const std::string kasse = "A_Kassendaten200603.qvt";
    auto meldung = [](const std::string& datei, const std::string& zeile) {
        return "Die Datei \"" + VollerName(datei) +
               "\" lässt sich nicht speichern, ohne dass etwas von ihr verloren geht: Zeile " +
               zeile + ". Sie bleibt, wie sie ist";
    };
    auto start = [](TTestBuch& t) { t.buch.Start(); };
    auto auszahlen = [](TTestBuch& t) {
        t.ui.antworten = {true};
        t.buch.BefehlAuszahlen("Elvorn", "10");
    };
    const struct {
        const char* name;
        std::string datei;
        std::function<std::string(const std::string&)> aendern;
        std::function<void(TTestBuch&)> befehl;
        std::string zeile; // the line and what it loses; empty: the command runs
    } faelle[] = {
        {"NulInZeile3", kasse, [](std::string b) { return b.insert(b.find("Beitrag"), 1, '\0'); },
         start, "3 enthält ein NUL-Byte"},
        {"NulAmZeilenanfang", kasse,
         [](std::string b) { return b.replace(b.find("[Kasse]"), 0, std::string("\0", 1)); }, start,
         "7 enthält ein NUL-Byte"},
        {"Bom", kasse, [](std::string b) { return "\xEF\xBB\xBF" + b; }, start,
         "1 beginnt mit einer Byte-Reihenfolge-Markierung (BOM)"},
        {"ZeileVorDemErstenAbschnitt", "Elvorn.qvt",
         [](std::string b) { return "; Notiz\r\n\r\nvon Hand\r\n" + b; }, auszahlen,
         "3 steht vor dem ersten Abschnitt"},
        {"Zufall", "A_Quorvantel.qvt",
         [](std::string) { return std::string("\x81\xFF\x7F\x01x\r\n[a]\r\nb=c\r\n"); }, start,
         "1 steht vor dem ersten Abschnitt"},
        // What the store drops by its rule is no loss: the save writes the file in its layout.
        {"KommentarUndLeerzeichen", kasse,
         [](std::string b) {
             b.replace(b.find("Summe=100"), 9, "  Summe = 100  ");
             return "; von Hand\r\n\r\n" + b;
         },
         start, ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.MitPakt();
        t.buch.BefehlEinzahlen("Elvorn", "100");
        const std::string vorher = t.Datei(f.datei);
        SchreibeDatei(t.dir / f.datei, f.aendern(vorher));
        const auto bestand = Bestand(t.dir.Pfad());
        std::string fehler;
        try {
            f.befehl(t);
        } catch (const TQvtFehler& e) {
            fehler = e.what();
        }
        EXPECT_EQ(fehler, f.zeile.empty() ? std::string() : meldung(f.datei, f.zeile));
        if (!f.zeile.empty()) {
            EXPECT_EQ(Bestand(t.dir.Pfad()), bestand);
        } else {
            EXPECT_EQ(t.Datei(f.datei), vorher);
        }
    }
}

std::string MitCrLf(const std::string& text) {
    std::string aus;
    for (char c : text)
        aus += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return aus;
}

// A script saved as UTF-8, with or without a byte-order mark, books what the same script in
// Windows-1252 books; only ASCII, it is the same in both.
TEST(Verlust, SkripteInUtf8WieInWindows1252) {
    const std::string utf8 = "NeuPakt,01.03.2006\nEinzahlg,Jürgen,100\nEinzahlg,Œuvre,100\n"
                             "Auszahlg,Jürgen,\"12,50\"\nMonatsab,200603\n";
    const std::string cp1252 = *Utf8ZuCp1252(utf8);
    const struct {
        const char* name;
        std::string skript;
    } faelle[] = {
        {"Windows1252", cp1252},
        {"Utf8", utf8},
        {"Utf8MitBom", "\xEF\xBB\xBF" + utf8},
        {"Utf8MitBomUndCrLf", "\xEF\xBB\xBF" + MitCrLf(utf8)},
    };
    std::map<std::string, std::string> erwartet;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        t.buch.Start();
        SchreibeDatei(t.dir / "skript.txt", f.skript);
        const TAutobuchenBilanz b = t.buch.Autobuchen("skript.txt");
        EXPECT_EQ(b.buchungen, 3u);
        EXPECT_TRUE(t.ui.uebersprungen.empty());
        auto bestand = Bestand(t.dir.Pfad());
        bestand.erase("skript.txt");
        EXPECT_EQ(bestand.count("Jürgen.qvt"), 1u);
        EXPECT_NE(bestand["Jürgen.qvt"].find("Teilhaber=J\xFCrgen\r\n"), std::string::npos);
        if (erwartet.empty())
            erwartet = bestand;
        else
            EXPECT_EQ(bestand, erwartet);
    }
}

// A start that only reads writes nothing: a book on a read-only folder is shown, and a booking
// there fails with the error and changes nothing.
TEST(Verlust, EinBuchImSchreibgeschuetztenOrdnerLaesstSichZeigen) {
    TTestBuch t;
    t.MitPakt();
    t.buch.BefehlEinzahlen("Elvorn", "100");
    const auto vorher = Bestand(t.dir.Pfad());
    fs::permissions(t.dir.Pfad(), fs::perms(0555));
    EXPECT_TRUE(OhneRootRechte(t.dir.Pfad(), [] {
        TAufzeichnendeOberflaeche ui;
        TDateisystem platte(true);
        TBuch buch(ui, platte, TRegion::Deutsch());
        try {
            buch.Start();
        } catch (const std::exception&) {
            return false;
        }
        const TAnzeigeDaten d = buch.AnzeigeDaten();
        if (!d.werte || d.buchMonat != "200603" || d.werte->einBuchungen != "1" ||
            d.werte->kasse != "100")
            return false;
        try {
            buch.BefehlEinzahlen("Tamberlind", "100");
            return false;
        } catch (const TQvtFehler& e) {
            return std::string(e.what()).find("kann nicht erstellt werden") != std::string::npos;
        }
    }));
    fs::permissions(t.dir.Pfad(), fs::perms(0755));
    EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
}

} // namespace
} // namespace qvt::test
