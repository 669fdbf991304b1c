// A command changes the book as a whole or not at all: a deposit blocked by a folder, a closing
// failing at any of its saves, a replay killed at any of the renames at its end.
#include "cli/stoerlauf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

// Looks a case up by name and throws on an unknown one, so a renamed case fails the test at once.
// The result refers into the list from BefehlsFaelle(), not to a copy.
const TBefehlsFall& Fall(const std::string& name) {
    for (const TBefehlsFall& f : BefehlsFaelle())
        if (f.name == name) return f;
    throw std::logic_error("kein Fall " + name);
}

// Reads the current month from the book's main file. A missing entry gives "?", which then also
// ends up in the file names that the tests build from it.
std::string Buchungsmonat(const fs::path& buch) {
    return IniWert(LiesDatei(buch / "A_Quorvantel.qvt"), "aktuelle Daten", "Buchungsmonat")
        .value_or("?");
}

// A folder bearing the name of the account's file makes the deposit fail. The book is compared
// after each attempt, then the folder goes and the same command has to succeed.
TEST(GanzOderGar, EineDurchEinenOrdnerBlockierteEinzahlungAendertNichtsUndBuchtEinmalWennErWegIst) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    KopiereBuch(werk.MitGeschichte(), buch);
    fs::create_directory(buch / "Yselde.qvt");
    const std::string monat = Buchungsmonat(buch);
    const fs::path kasse = buch / ("A_Kassendaten" + monat + ".qvt");
    const std::string zaehler = "Eingangsbuchungen" + monat;
    // The snapshot is taken with the folder already in place, so the folder itself cannot show up
    // as a difference later.
    const TBaum davor = LiesBaum(buch);
    const std::string kasseDavor = LiesDatei(kasse);
    const long buchungenDavor = std::stol(IniWert(kasseDavor, "Kasse", zaehler).value_or("-1"));

    // Repeating the attempt would expose a cash count that grows with each failure. If the count
    // was 3 before, it must still be 3 after all three attempts and become 4 with the deposit that
    // succeeds.
    for (int versuch = 1; versuch <= 3; ++versuch) {
        SCOPED_TRACE("Versuch " + std::to_string(versuch));
        const TLauf lauf = Qvt({"-C", buch.string(), "einzahlen", "Yselde"});
        EXPECT_EQ(lauf.status, 1) << lauf.err;
        EXPECT_TRUE(HatFehlerzeile(lauf.err)) << lauf.err;
        EXPECT_TRUE(fs::is_directory(buch / "Yselde.qvt"));
        EXPECT_EQ(LiesDatei(kasse), kasseDavor) << "die Kassendatei ist nicht mehr wie davor";
        // Abweichung gets davor twice because the state before is the one permitted result of a
        // refused deposit.
        const TBaum ist = LiesBaum(buch);
        EXPECT_TRUE(ist == davor) << Abweichung(ist, davor, davor);
    }

    // fs::remove throws on a folder that is not empty, so this line also fails the test if an
    // attempt left something inside.
    fs::remove(buch / "Yselde.qvt");
    const TLauf lauf = Qvt({"-C", buch.string(), "einzahlen", "Yselde"});
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    const std::string kasseDanach = LiesDatei(kasse);
    EXPECT_EQ(IniWert(kasseDanach, "Kasse", zaehler),
              std::to_string(buchungenDavor + 1)) // booked exactly once
        << kasseDanach;
    EXPECT_EQ(IniWert(LiesDatei(buch / "Yselde.qvt"), "Kopfdaten", "AnzahlEinz"), "1");
}

// An undisturbed closing on a copy supplies the expected files and the number of renames and
// writes. Then each of these calls fails once, on a fresh copy of the book.
TEST(GanzOderGar, AbschlussScheitertAnJederSpeicherungGanzUndEinNeuerVersuchSchliesstDenMonat) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const auto start = Uhr::now();
    const TBefehlsFall& fall = Fall("MonatAbschliessen");
    TWerkstatt werk;
    const fs::path vorher = werk.Vorher(fall), buch = werk / "buch", ungestoert = werk / "ref";
    const std::string monat = Buchungsmonat(vorher);
    const std::string kassenName = "A_Kassendaten" + monat + ".qvt";
    const std::string honorarName = "A_Anwaltshonorare" + monat + ".qvt";
    const std::string kasseDavor = LiesDatei(vorher / kassenName);
    const TBaum davor = LiesBaum(vorher);

    KopiereBuch(vorher, ungestoert);
    const TGestoerterLauf probe = QvtGestoert(werk.Argumente(fall, ungestoert), {});
    ASSERT_EQ(probe.status, 0) << probe.err;
    // Without this file the later check that a failed closing leaves none would prove nothing.
    ASSERT_TRUE(fs::exists(ungestoert / honorarName));
    const TBaum danach = LiesBaum(ungestoert);
    const std::string honorar = LiesDatei(ungestoert / honorarName);
    const std::string pakt = LiesDatei(ungestoert / "A_Quorvantel.qvt");
    // The name of the next month's cash file comes from the reference book, whose month has
    // already moved on.
    const std::string folgeKasse = "A_Kassendaten" + Buchungsmonat(ungestoert) + ".qvt";

    int faelle = 0, ohneFolgen = 0;
    // The first pair is spelled out in full because the element type of the list is deduced from
    // it; the second can then be plain braces.
    for (const auto& [art, fehler] :
         {std::pair<std::string, std::string>{"rename", "EIO"}, {"write", "ENOSPC"}}) {
        const long anzahl = probe.jeArt.at(art);
        EXPECT_GT(anzahl, 0) << art;
        for (long k = 1; k <= anzahl; ++k) {
            SCOPED_TRACE(art + " " + std::to_string(k) + " von " + std::to_string(anzahl) +
                         " scheitert mit " + fehler);
            // Each case has to start from the open month, since the previous one ended with a
            // closed book.
            KopiereBuch(vorher, buch);
            const TLauf lauf = QvtGestoert(werk.Argumente(fall, buch), {art, k, fehler});
            ++faelle;
            if (lauf.status == 0) {
                ++ohneFolgen; // a failure that does not matter: then the month is closed
                // Success despite the fault is accepted if the whole tree equals that of the
                // undisturbed closing.
                const TBaum ist = LiesBaum(buch);
                EXPECT_TRUE(ist == danach) << Abweichung(ist, davor, danach);
                continue;
            }
            EXPECT_EQ(lauf.status, 1) << lauf.err;
            EXPECT_TRUE(HatFehlerzeile(lauf.err)) << lauf.err;
            // The book must still be readable by a normal command after the failure.
            EXPECT_EQ(Qvt({"-C", buch.string(), "status"}).status, 0);
            // The month stays open.
            EXPECT_EQ(Buchungsmonat(buch), monat);
            EXPECT_FALSE(fs::exists(buch / honorarName));
            EXPECT_FALSE(fs::exists(buch / folgeKasse));
            const std::string kasse = LiesDatei(buch / kassenName);
            EXPECT_EQ(kasse.find("ABGESCHLOSSEN"), std::string::npos) << kasse;
            // Compares this section alone, so differences elsewhere in the cash file do not count
            // here.
            EXPECT_EQ(IniSektion(kasse, "Kasse"), IniSektion(kasseDavor, "Kasse"));
            // A retry closes it as an undisturbed closing does.
            const TLauf nochmal = Qvt(werk.Argumente(fall, buch));
            EXPECT_EQ(nochmal.status, 0) << nochmal.err;
            // A missing file becomes empty text, so it shows up as a failed comparison and the
            // remaining cases still run.
            EXPECT_EQ(fs::exists(buch / honorarName) ? LiesDatei(buch / honorarName) : "", honorar);
            EXPECT_EQ(LiesDatei(buch / "A_Quorvantel.qvt"), pakt);
        }
    }
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    RecordProperty("Faelle", faelle);
    RecordProperty("Sekunden", std::to_string(sekunden));
    std::printf("Monatsabschluss: %ld Umbenennungen, %ld Schreibaufrufe, %d Fehlerfälle, ohne "
                "Folgen: %d, %.1f s\n",
                probe.jeArt.at("rename"), probe.jeArt.at("write"), faelle, ohneFolgen, sekunden);
}

// Kills the replay at each rename in turn and sorts what is left into no book, the whole book or a
// part of one. A part is the forbidden outcome.
TEST(GanzOderGar, EinBeiJedemUmbenennenSeinesEndesAbgebrochenerLaufLaesstKeinBuchOderDasGanze) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const auto start = Uhr::now();
    const TBefehlsFall& fall = Fall("Autobuchen10Jahre");
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    const std::vector<std::string> args = werk.Argumente(fall, buch);

    KopiereBuch(werk.Vorher(fall), buch);
    // Position 0 hits no call, so this run finishes in spite of the kill action and just counts.
    // With the kinds limited to rename, gezaehlt is the number of renames.
    const TGestoerterLauf probe = QvtGestoert(args, {"rename", 0, "kill"});
    ASSERT_EQ(probe.status, 0) << probe.err;
    // Has to be read before the loop, which overwrites buch on each pass.
    const TBaum ganz = LiesBaum(buch);
    const long umbenennungen = probe.gezaehlt;
    // With no renames the loop would not run and the test would pass without checking anything.
    ASSERT_GT(umbenennungen, 0);

    int toetungen = 0, keinBuch = 0, ganzesBuch = 0, teilweise = 0;
    for (long k = 1; k <= umbenennungen; ++k) {
        KopiereBuch(werk.Vorher(fall), buch);
        const TLauf lauf = QvtGestoert(args, {"rename", k, "kill"});
        // Counted here and compared with the number of renames at the end, so a position that no
        // longer kills the replay is noticed.
        if (lauf.status == -1) ++toetungen;
        EXPECT_EQ(Qvt({"-C", buch.string(), "status"}).status, 0);
        const TBaum ist = LiesBaum(buch);
        if (ist.empty()) {
            ++keinBuch;
        } else if (ist == ganz) {
            ++ganzesBuch;
        } else if (++teilweise <= 3) {
            // The condition above counts each partial book but lets the first three in here.
            // fehlen counts names that are absent, anders those present with other bytes: 3 files
            // left of 5, one of them changed, gives 2 missing and 1 different. ADD_FAILURE does
            // not end the test, so the remaining positions are still tried.
            std::size_t fehlen = 0, anders = 0;
            for (const auto& [name, bytes] : ganz) {
                auto it = ist.find(name);
                fehlen += it == ist.end();
                anders += it != ist.end() && it->second != bytes;
            }
            ADD_FAILURE() << "Abbruch bei Umbenennung " << k << " von " << umbenennungen << ": "
                          << ist.size() << " Dateien, " << fehlen << " von " << ganz.size()
                          << " fehlen, " << anders << " anders";
        }
    }
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    EXPECT_EQ(teilweise, 0) << "Bücher zum Teil da (nur die ersten 3 oben beschrieben)";
    EXPECT_EQ(toetungen, umbenennungen);
    RecordProperty("Toetungen", toetungen);
    RecordProperty("Teilweise", teilweise);
    RecordProperty("Sekunden", std::to_string(sekunden));
    // Each pass raises exactly one of keinBuch, ganzesBuch and teilweise, so these three add up to
    // the number of renames.
    std::printf("Autobuchen: %ld Umbenennungen, Tötungen: %d, kein Buch: %d, ganzes Buch: %d, "
                "zum Teil: %d, %.1f s\n",
                umbenennungen, toetungen, keinBuch, ganzesBuch, teilweise, sekunden);
}

} // namespace
} // namespace qvt::test
