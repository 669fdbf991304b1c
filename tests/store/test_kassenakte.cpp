// A cash file a replay makes is held in its own form; written, it must be the file the INI
// store makes of the same bookings and closing, and read, give what the store gives.
#include "fs/dateisystem.h"
#include "store/kassenakte.h"
#include "store/werte.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qvt::test {
namespace {

using W = TKassenKonto::TWert;
using S = TKassenKonto::TSeite;
using T = TKassenKonto::TTag;
using B = TKassenKonto::TBereich;

// One named change to a cash account. It takes the base class, so the same function runs on the
// INI form and on the file form, and a difference afterwards comes from the form, not from the
// input.
struct TSchritt {
    const char* was;
    std::function<void(TKassenKonto&)> tun;
};

// Compares bit patterns, not values: 0 and -0 are equal as doubles but fail here, and two NaNs of
// the same bits pass.
void GleichBitweise(double a, double b, const std::string& was) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << was << ": " << a << " / " << b;
}

// Only reads, and passes the same last argument to both sides, so the answer for something absent
// is compared too, such as that for "fehlt", a name no step writes.
void Vergleiche(const TKassenKonto& ini, const TKassenKonto& akte, const char* was) {
    for (W w : {W::Summe, W::Einzahlungen, W::Eigenanteile, W::Auszahlungen, W::SummeVormonat})
        GleichBitweise(ini.Wert(w), akte.Wert(w), was);
    for (S s : {S::Eingang, S::Ausgang}) {
        GleichBitweise(ini.Honorar(s), akte.Honorar(s), was);
        for (const char* m : {"199601", "01.01.1996", "02.01.1996", "1.1.96", "01.1.9"})
            EXPECT_EQ(ini.Buchungen(s, m, -7), akte.Buchungen(s, m, -7)) << was << " " << m;
    }
    for (const char* name :
         {"Beitrag", "ABGESCHLOSSEN", "Kassendatei vom Monat 199601 eröffnet am"})
        GleichBitweise(ini.LiesReal(B::Kopfdaten, name, -3), akte.LiesReal(B::Kopfdaten, name, -3),
                       std::string(was) + " " + name);
    for (const char* name : {"Eingangsbuchungen199601", "Kassengewinn", "fehlt"})
        GleichBitweise(ini.LiesReal(B::Kasse, name, -3), akte.LiesReal(B::Kasse, name, -3),
                       std::string(was) + " " + name);
    GleichBitweise(ini.LiesReal(B::Honorarbuchung, "Honorare gesamt", -3),
                   akte.LiesReal(B::Honorarbuchung, "Honorare gesamt", -3), was);
}

// A booking's steps on the cash side one by one, as Buche takes them, without its save.
void Buche(TKassenKonto& k, S seite, std::string_view monat, std::string_view tag,
           std::string_view teilhaber, double betrag, double eigen) {
    // The counters are fetched before the first value changes and go back through z after the last
    // one. What counts is that both forms get the same numbers in the same order; eigen is used
    // for Ausgang only.
    const TKassenZaehler z = k.ZaehlerPruefen(seite, monat, tag);
    k.SetzeWert(W::Summe, k.Wert(W::Summe) + betrag);
    if (seite == S::Eingang) {
        k.SetzeWert(W::Einzahlungen, k.Wert(W::Einzahlungen) + betrag);
    } else {
        k.SetzeWert(W::Auszahlungen, k.Wert(W::Auszahlungen) + betrag);
        k.SetzeWert(W::Eigenanteile, k.Wert(W::Eigenanteile) + eigen);
    }
    k.ZaehlerSchreiben(seite, monat, tag, z);
    if (seite == S::Eingang) {
        k.Buchung(T::Einzahlungen, tag, teilhaber, betrag);
    } else {
        k.Buchung(T::Eigenanteil, tag, teilhaber, eigen);
        k.Buchung(T::Auszahlungen, tag, teilhaber, betrag);
    }
}

// Runs each step on both forms inside one open transaction and compares after each, so a
// difference is pinned to its step. After the commit the files are compared byte for byte, which
// also covers the order of sections and lines. The steps build on each other and cannot be
// reordered freely.
TEST(KassenAkte, GibtDieBytesUndWerteDesIniStores) {
    const double noise = 0.1 + 0.2; // no short text: kept as RealText's, read back from it
    const std::vector<TSchritt> schritte = {
        {"vor der Eröffnung", [](TKassenKonto&) {}},
        {"eröffnet",
         [noise](TKassenKonto& k) {
             // noise is 0.30000000000000004; RealText writes it with 15 digits as 0,3, and that
             // reads back as another double. Both forms must give the value of the text, not the
             // one they were handed.
             k.Eroeffnen("199601", 35065.75, 100, 0.5, 2, noise);
             k.SetzeWert(W::SummeVormonat, noise);
             k.Speichern();
         }},
        {"Einzahlungen, ein Name in zwei Schreibweisen",
         [](TKassenKonto& k) {
             Buche(k, S::Eingang, "199601", "01.01.1996", "Zoë Ærø", 100, 0);
             Buche(k, S::Eingang, "199601", "01.01.1996", "Anna", 100, 0);
             k.Speichern();
             // Counts as the same partner as "Zoë Ærø" on that day, so its line gets number 2, but
             // under the spelling given now; a check after the commit looks for that line.
             Buche(k, S::Eingang, "199601", "01.01.1996", "ZOË ÆRØ", 5, 0);
             k.Speichern();
         }},
        {"Auszahlungen an einem Tag und außer der Reihe",
         [](TKassenKonto& k) {
             Buche(k, S::Ausgang, "199601", "02.01.1996", "Anna", 12.5, 0.03);
             // 1e13 lies beyond the short reals, which end below 1e11, and 1e-4 is the smallest
             // positive one, so this booking carries an amount of either kind.
             Buche(k, S::Ausgang, "199601", "02.01.1996", "Anna", 1e13, 1e-4);
             Buche(k, S::Ausgang, "199601", "01.01.1996", "Anna_1", 3, 0);
             k.Speichern();
         }},
        {"zurückgenommen: ein neuer Tag, seine Zähler und Werte, eine Zeile eines Tags",
         [](TKassenKonto& k) {
             Buche(k, S::Ausgang, "199601", "03.01.1996", "Anna", 7, 1);
             Buche(k, S::Eingang, "199601", "02.01.1996", "Bert", 100, 0);
             // Also in a day that has lines: what follows goes to another day.
             Buche(k, S::Eingang, "199601", "01.01.1996", "Carl", 9, 0);
             // Takes back all three bookings, down to the last Speichern. The next booking must
             // find the two lines of Anna on 02.01.1996 and nothing of what came in between.
             k.Verwerfen();
             Buche(k, S::Ausgang, "199601", "02.01.1996", "Anna", 8, 2);
             k.Speichern();
         }},
        // Month and day texts of one length: the counters' rule reads them back.
        {"Monat und Tag gleich lang",
         [](TKassenKonto& k) {
             // Month and day are the very same text here, so both counters go by one name; in the
             // next booking the texts differ and only the length is shared.
             Buche(k, S::Eingang, "1.1.96", "1.1.96", "Carl", 1, 0);
             Buche(k, S::Ausgang, "199601", "01.1.9", "Carl", 1, 0);
             k.Speichern();
         }},
        {"ein Name in anderer Schreibweise",
         [](TKassenKonto& k) {
             // Another spelling reaches the entry already there and is what gets written; the
             // lower-case one is discarded before a save and must leave no trace.
             k.SchreibeReal(B::Kasse, "SUMMEVORMONAT", 1.25);
             k.Speichern();
             k.SchreibeReal(B::Kasse, "summevormonat", 2);
             k.Verwerfen();
         }},
        {"Abschluss",
         [noise](TKassenKonto& k) {
             k.SchreibeZeit(B::Honorarbuchung, "Datum", 35095);
             k.SchreibeReal(B::Honorarbuchung, "Honorare gesamt", 115);
             k.SetzeWert(W::Auszahlungen, k.Wert(W::Auszahlungen) + 115);
             k.SchreibeZeit(B::Kopfdaten, "ABGESCHLOSSEN", 35095);
             k.Speichern();
             k.SchreibeReal(B::Kasse, "Kassengewinn", noise * 7);
             k.SchreibeReal(B::Kasse, "MittlererKassengewinn",
                            k.LiesReal(B::Kasse, "Eingangsbuchungen199601", 0) / 3);
             k.Speichern();
         }},
        {"ein Tag nach den Honoraren",
         [](TKassenKonto& k) {
             Buche(k, S::Ausgang, "199601", "04.01.1996", "Dora", 4, 0);
             k.Speichern();
         }},
        {"als Buchungssatz, gelesen und gespeichert in einem Aufruf",
         [](TKassenKonto& k) {
             // Stand reads what a booking needs, Satz makes a record from it, the caller fills in
             // amounts and new totals, and Buche stores them. The second Ausgang must start from
             // what the first stored: Summe changes by +100, then twice by 0.125 - 25.5 = -25.375.
             for (const S seite : {S::Eingang, S::Ausgang, S::Ausgang}) {
                 const TKassenKonto::TStand st = k.Stand(seite, "199601", "04.01.1996");
                 const bool ein = seite == S::Eingang;
                 EXPECT_EQ(st.andere, k.Buchungen(ein ? S::Ausgang : S::Eingang, "199601", 0));
                 TKassenKonto::TBuchungssatz b = st.Satz("Fritz");
                 b.betrag = ein ? 100 : 25.5;
                 b.eigen = ein ? 0 : 0.125;
                 b.summe = st.Wert(W::Summe) + (ein ? b.betrag : b.eigen - b.betrag);
                 b.gesamt = st.Wert(ein ? W::Einzahlungen : W::Auszahlungen) + b.betrag;
                 b.eigenanteile = ein ? 0 : st.Wert(W::Eigenanteile) + b.eigen;
                 k.Buche(b);
             }
             k.Verwerfen(); // saved: nothing to take back
         }},
        {"ungespeichert am Ende",
         [](TKassenKonto& k) { Buche(k, S::Eingang, "199601", "05.01.1996", "Emil", 1, 0); }},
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
        ASSERT_FALSE(tx.Existiert("akte.qvt"));
        ASSERT_TRUE(tx.FehltGanz("akte.qvt"));
        {
            // Both objects end with this block, before the commit. The last step leaves a booking
            // unsaved, so whatever their destruction does with it must come out alike in the two
            // files.
            TKassenIni ini(std::make_unique<TIniStore>("ini.qvt", tx, region));
            const auto akte = TKassenAkte::Oeffne("akte.qvt", tx, region);
            ASSERT_TRUE(akte);
            for (const TSchritt& s : schritte) {
                s.tun(ini);
                s.tun(*akte);
                Vergleiche(ini, *akte, s.was);
            }
        }
        tx.Festschreiben();
        const std::string bytes = LiesDatei(dir / "ini.qvt");
        // Two empty files would be equal as well, so the text is first searched for what the steps
        // must have left. SUMMEVORMONAT=1 stops ahead of the separator and fits both 1,25 and
        // 1.25.
        EXPECT_NE(bytes.find("[Honorarbuchung]"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("SUMMEVORMONAT=1"), std::string::npos) << bytes;
        EXPECT_NE(bytes.find("ZO\xCB \xC6R\xD8_2="), std::string::npos) << bytes;
        EXPECT_EQ(LiesDatei(dir / "akte.qvt"), bytes);
    }
}

// The next month takes over the room of the month before's indexes: it finds none of that
// month's lines, which has the same names, and the month before is not booked again.
TEST(KassenAkte, DerNaechsteMonatUebernimmtDenPlatzDerIndizes) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    TDateisystem platte(false);
    TTransaktion tx(platte);
    tx.Beginne();
    const TRegion deutsch = TRegion::Deutsch();
    auto monat = [](TKassenKonto& k, const char* m, double summe) {
        k.Eroeffnen(m, 35065.75, 100, 0.5, 2, summe);
        for (const char* name : {"Anna", "Bert", "Carl"}) {
            Buche(k, S::Eingang, m, "01.01.1996", name, 100, 0);
            Buche(k, S::Ausgang, m, "02.01.1996", name, 12.5, 0.25);
        }
        k.Speichern();
    };
    auto januar = TKassenAkte::Oeffne("jan.qvt", tx, deutsch);
    ASSERT_TRUE(januar);
    monat(*januar, "199601", 0);
    {
        TKassenIni ini(std::make_unique<TIniStore>("jan-ini.qvt", tx, deutsch));
        monat(ini, "199601", 0);
    }
    auto februar = TKassenAkte::Oeffne("feb.qvt", tx, deutsch, januar->Umfang(), januar.get());
    ASSERT_TRUE(februar);
    // februar must not reach into januar once Oeffne has returned: the month it took the room from
    // is gone before its own first booking.
    januar.reset();
    // Same partners on the same days as in January. An index entry left over from there would make
    // Anna's first line Anna_2 in place of Anna_1.
    monat(*februar, "199602", 1);
    {
        TKassenIni ini(std::make_unique<TIniStore>("feb-ini.qvt", tx, deutsch));
        monat(ini, "199602", 1);
        Vergleiche(ini, *februar, "Februar");
    }
    EXPECT_FALSE(TKassenAkte::Oeffne("jan.qvt", tx, deutsch));
    februar.reset();
    tx.Festschreiben();
    EXPECT_EQ(LiesDatei(dir / "jan.qvt"), LiesDatei(dir / "jan-ini.qvt"));
    EXPECT_EQ(LiesDatei(dir / "feb.qvt"), LiesDatei(dir / "feb-ini.qvt"));
}

// A file the transaction holds bytes for stays with the store.
TEST(KassenAkte, NurFuerEineDateiDieNichtDaIst) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    SchreibeDatei(dir / "da.qvt", "[Kasse]\r\nSumme=1\r\n\r\n");
    TDateisystem platte(false);
    TTransaktion tx(platte);
    tx.Beginne();
    const TRegion deutsch = TRegion::Deutsch();
    // The refusal is an empty pointer and not an exception, so the caller can go on with the INI
    // store under the same name.
    EXPECT_FALSE(TKassenAkte::Oeffne("da.qvt", tx, deutsch));
    {
        TIniStore store("da.qvt", tx, deutsch); // the file was let go again
        EXPECT_EQ(store.ReadFloat("Kasse", "Summe", 0), 1);
    }
    tx.Verwerfen();
}

} // namespace
} // namespace qvt::test
