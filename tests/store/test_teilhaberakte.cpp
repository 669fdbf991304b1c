// A partner file a replay makes is held as its fields; written, it must be the file the INI
// store makes of the same bookings, and read, give what the store gives.
#include "fs/dateisystem.h"
#include "store/teilhaberakte.h"
#include "store/werte.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qvt::test {
namespace {

using S = TTeilhaberKonto::TSumme;
using A = TTeilhaberKonto::TAnzahl;

// Every step on both forms; after each, what they read must agree.
struct TSchritt {
    const char* was;
    // Takes the common base, so one function drives the INI form and the field form alike.
    std::function<void(TTeilhaberKonto&)> tun;
};

// Payout lines are not read here; only the byte comparison at the end of the test covers them. The
// keys are also asked before their step, so a no is compared as well as a yes; 199512_1 is booked
// once and discarded.
void Vergleiche(const TTeilhaberKonto& ini, const TTeilhaberKonto& akte, const char* was) {
    for (S s : {S::Einz, S::Eigen, S::Ausz}) {
        const double a = ini.Summe(s), b = akte.Summe(s);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << was << ": " << a << " / " << b;
    }
    for (A a : {A::Einz, A::Ausz})
        EXPECT_EQ(ini.Anzahl(a), akte.Anzahl(a)) << was;
    for (const char* k : {"199601_1", "199512_1", "199602_1", "199603_1"})
        EXPECT_EQ(ini.HatEinzahlung(k), akte.HatEinzahlung(k)) << was << " " << k;
}

TEST(TeilhaberAkte, GibtDieBytesUndWerteDesIniStores) {
    const double noise = 0.1 + 0.2; // no short text: kept as RealText's, read back from it
    const std::vector<TSchritt> schritte = {
        {"vor dem Anlegen", [](TTeilhaberKonto&) {}},
        {"erste Einzahlung",
         [](TTeilhaberKonto& t) {
             t.Anlegen("Zoë Ærø");
             t.SetzeSumme(S::Einz, 100);
             t.SetzeAnzahl(A::Einz, t.Anzahl(A::Einz) + 1);
             t.Einzahlung("199601_1", 100);
             t.Speichern();
         }},
        {"Auszahlung mit krummer Summe",
         [noise](TTeilhaberKonto& t) {
             t.SetzeSumme(S::Ausz, noise);
             t.SetzeSumme(S::Eigen, 1234567.8912);
             t.SetzeAnzahl(A::Ausz, 1);
             t.Auszahlung("01.02.1996", 0.1, 0.3);
             t.Speichern();
         }},
        {"zurückgenommen, dann am selben Tag",
         [noise](TTeilhaberKonto& t) {
             t.Auszahlung("01.02.1996", 1, 2);
             t.SetzeSumme(S::Ausz, 99);
             t.SetzeSumme(S::Ausz, noise * 7); // one text in place of another
             // Leaves one payout for the day and the sum of the step before, so the booking after
             // it becomes the second line of 01.02.1996.
             t.Verwerfen();
             t.Auszahlung("01.02.1996", 3, 4);
             t.Speichern();
         }},
        {"ein früherer Tag, dann wieder der erste",
         [](TTeilhaberKonto& t) {
             // The two days take turns, so a day already begun gets more lines after another one
             // was opened. 9e13 is beyond the short reals, which end below 1e11.
             t.Auszahlung("31.01.1996", 5, 6.25);
             t.Auszahlung("01.02.1996", 7, -8.5);
             t.Auszahlung("31.01.1996", 1e-4, 9e13);
             t.Speichern();
         }},
        // Days whose texts begin alike beyond what is compared as numbers.
        {"lange Tagestexte",
         [](TTeilhaberKonto& t) {
             // The first two texts share 24 characters and differ in the last; the third is the
             // beginning of both. Compared by their start alone, the days would run together.
             t.Auszahlung("Mittwoch, 31. Januar 1996", 1, 2);
             t.Auszahlung("Mittwoch, 31. Januar 1997", 3, 4);
             t.Auszahlung("Mittwoch, 31. Januar", 5, 6);
             t.Auszahlung("Mittwoch, 31. Januar 1996", 7, 8);
             t.Speichern();
             t.Auszahlung("Mittwoch, 31. Januar 1997", 9, 10);
             t.Verwerfen();
             t.Auszahlung("Mittwoch, 31. Januar 1997", 11, 12);
             t.Speichern();
         }},
        {"Einzahlungen außer der Reihe",
         [noise](TTeilhaberKonto& t) {
             // December comes after January, and both lines are discarded with the sum. 199602_1
             // is then booked anew with 70 in place of 60, while 199512_1 stays out.
             t.Einzahlung("199512_1", 50);
             t.Einzahlung("199602_1", 60);
             t.SetzeSumme(S::Einz, noise * 3);
             t.Verwerfen();
             t.Einzahlung("199602_1", 70);
             // 1/3 becomes 0,333333333333333, which reads back as a slightly smaller number, so
             // its text is what both forms have to go by.
             t.SetzeSumme(S::Einz, 1.0 / 3);
             t.Speichern();
         }},
        {"ungespeichert am Ende", [](TTeilhaberKonto& t) { t.Einzahlung("199603_1", 1); }},
    };
    TRegion punkt = TRegion::Deutsch();
    punkt.DezimalTrenner = '.';
    for (const TRegion& region : {TRegion::Deutsch(), punkt}) {
        SCOPED_TRACE(std::string("Dezimaltrenner ") + region.DezimalTrenner);
        TTempVerzeichnis dir;
        TArbeitsverzeichnis imDir(dir.Pfad());
        TDateisystem platte(false);
        TTransaktion tx(platte);
        tx.Beginne();
        ASSERT_FALSE(tx.Existiert("ini.qvt"));
        ASSERT_FALSE(tx.Existiert("akte.qvt"));
        ASSERT_TRUE(tx.FehltGanz("akte.qvt"));
        {
            // The block ends both objects before the commit, with the deposit 199603_1 still
            // unsaved; the two files must agree on what becomes of it.
            TTeilhaberIni ini(std::make_unique<TIniStore>("ini.qvt", tx, region));
            const auto akte = TTeilhaberAkte::Oeffne("akte.qvt", tx, region);
            ASSERT_TRUE(akte);
            for (const TSchritt& s : schritte) {
                s.tun(ini);
                s.tun(*akte);
                Vergleiche(ini, *akte, s.was);
            }
        }
        tx.Festschreiben();
        const std::string bytes = LiesDatei(dir / "ini.qvt");
        // EB, C6 and F8 are ë, Æ and ø in Windows-1252. The check also keeps two empty files from
        // passing as equal.
        EXPECT_NE(bytes.find("Teilhaber=Zo\xEB \xC6r\xF8\r\n"), std::string::npos) << bytes;
        EXPECT_EQ(LiesDatei(dir / "akte.qvt"), bytes);
    }
}

// A file the disk has, or one the form is not meant for, stays with the store.
TEST(TeilhaberAkte, NurFuerEineDateiDieNichtDaIst) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "da.qvt", "[Kopfdaten]\r\nTeilhaber=da\r\n\r\n");
    TDateisystem platte(false);
    TTransaktion tx(platte);
    tx.Beginne();
    EXPECT_TRUE(tx.Existiert("da.qvt"));
    EXPECT_FALSE(tx.FehltGanz("da.qvt"));
    EXPECT_FALSE(tx.Existiert("neu.qvt"));
    EXPECT_TRUE(tx.FehltGanz("neu.qvt"));
    {
        const TRegion deutsch = TRegion::Deutsch(); // outlives the file, as the book's does
        const auto akte = TTeilhaberAkte::Oeffne("neu.qvt", tx, deutsch);
        ASSERT_TRUE(akte);
        akte->Anlegen("neu");
        akte->Speichern();
    }
    // Nothing has been committed yet, but the transaction answers for what it holds as well as for
    // the disk.
    EXPECT_FALSE(tx.FehltGanz("neu.qvt")); // made by the unit
    EXPECT_TRUE(tx.Existiert("neu.qvt"));
    // The unit is dropped, so neu.qvt never reaches the directory.
    tx.Verwerfen();
}

} // namespace
} // namespace qvt::test
