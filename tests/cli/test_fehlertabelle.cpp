// Fault table: each command with every one of its file-system calls on the book failing in
// turn. A command that fails says so and leaves the book as it was, and a retry gives the book
// of an undisturbed run; one that succeeds despite the fault leaves that book.
#include "cli/stoerlauf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

// The index is the error's place in the rotation of an expensive command, so a reordering changes
// which call meets which error there.
const char* const Fehlerarten[] = {"ENOSPC", "EIO", "EACCES", "ENAMETOOLONG", "EISDIR"};
constexpr long FehlerartenAnzahl = sizeof Fehlerarten / sizeof *Fehlerarten;

class Fehlertabelle : public testing::TestWithParam<TBefehlsFall> {};

TEST_P(Fehlertabelle, EinGescheiterterBefehlLaesstDasBuchWieDavorUndEinNeuerVersuchVollendetIhn) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const auto start = Uhr::now();
    const TBefehlsFall& fall = GetParam();
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    const std::vector<std::string> args = werk.Argumente(fall, buch);
    // Read from the template, not from the working copy, so it stays the yardstick whatever a run
    // does to buch.
    const TBaum davor = LiesBaum(werk.Vorher(fall));

    KopiereBuch(werk.Vorher(fall), buch);
    // The run without a fault gives three yardsticks: the number of calls to fail in turn, their
    // record for the messages, and the finished book in danach.
    const TGestoerterLauf probe = QvtGestoert(args, {}, true);
    ASSERT_EQ(probe.status, 0) << probe.err;
    const TBaum danach = LiesBaum(buch);
    const long aufrufe = probe.gezaehlt;
    // With no calls counted the loop would not run once and the test would pass without having
    // tried a fault.
    ASSERT_GT(aufrufe, 0);

    int faelle = 0, gescheitert = 0, ohneFolgen = 0, nichtErreicht = 0, verstoesse = 0;
    // Calls count from 1, the record from 0, hence n - 1. Past the eighth violation only the
    // counter goes on, which the check at the end needs.
    auto verstoss = [&](long n, const char* fehler, const std::string& was) {
        if (++verstoesse <= 8)
            ADD_FAILURE() << "Aufruf " << n << " von " << aufrufe << " ("
                          << probe.protokoll.at(static_cast<std::size_t>(n - 1))
                          << ") scheitert mit " << fehler << ": " << was;
    };
    for (long n = 1; n <= aufrufe; ++n) {
        // Every errno at every call where that is cheap, else one after the other.
        const long erste = fall.teuer ? (n - 1) % FehlerartenAnzahl : 0;
        // An expensive command gets one error per call: call 1 takes ENOSPC, call 5 EISDIR, call 6
        // ENOSPC again, so 12 calls make 12 runs instead of 60.
        const long letzte = fall.teuer ? erste + 1 : FehlerartenAnzahl;
        for (long f = erste; f < letzte; ++f) {
            const char* fehler = Fehlerarten[f];
            // The round before left buch finished or damaged; each fault has to meet the book as
            // it was before the command.
            KopiereBuch(werk.Vorher(fall), buch);
            const TGestoerterLauf lauf = QvtGestoert(args, {"", n, fehler});
            ++faelle;
            // A run that counted fewer than n calls ended before its fault was due, so its success
            // proves nothing. A negative count is not judged here.
            if (lauf.gezaehlt >= 0 && lauf.gezaehlt < n) ++nichtErreicht;
            if (lauf.status == 0) {
                ++ohneFolgen;
                // The next start comes before the tree is read, so whatever it does to the book is
                // part of the comparison.
                const TLauf neustart = Qvt({"-C", buch.string(), "status"});
                const TBaum ist = LiesBaum(buch);
                if (neustart.status != 0 || ist != danach)
                    verstoss(n, fehler,
                             "qvt endet mit 0, das Buch ist aber nicht wie nach einem "
                             "ungestörten Lauf\n" +
                                 Abweichung(ist, davor, danach));
                // No retry here: it would apply the command to a book that already has it, and
                // danach would no longer be the measure.
                continue;
            }
            ++gescheitert;
            // Any other status, even with a message, is a violation. The checks below still run,
            // so one fault can count twice.
            if (lauf.status != 1 || !HatFehlerzeile(lauf.err))
                verstoss(n, fehler,
                         "Exit-Status " + std::to_string(lauf.status) +
                             " ohne Zeile \"Fehler: …\" (1 erwartet): " + lauf.err);
            const TLauf neustart = Qvt({"-C", buch.string(), "status"});
            const TBaum ist = LiesBaum(buch);
            if (neustart.status != 0 || ist != davor) {
                verstoss(n, fehler,
                         "das Buch ist nach dem Fehler nicht wie davor (" + lauf.err + ")\n" +
                             Abweichung(ist, davor, danach));
                // A retry from a book unlike davor could not be held against danach.
                continue;
            }
            // Runs on the book the failure left, with no new copy: that is the state a user would
            // retry from.
            const TLauf nochmal = Qvt(args);
            const TBaum wiederholt = LiesBaum(buch);
            if (nochmal.status != 0 || wiederholt != danach)
                verstoss(n, fehler,
                         "die Wiederholung gibt nicht das Buch eines ungestörten Laufs (" +
                             nochmal.err + ")\n" + Abweichung(wiederholt, davor, danach));
        }
    }
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    // EXPECT, not ASSERT, so that the figures below are still recorded and printed when the test
    // fails.
    EXPECT_EQ(verstoesse, 0) << "Verstöße (nur die ersten 8 oben beschrieben)";
    EXPECT_EQ(nichtErreicht, 0) << "Läufe, die ihren Aufruf nicht erreichten";
    RecordProperty("Aufrufe", static_cast<int>(aufrufe));
    RecordProperty("Faelle", faelle);
    RecordProperty("Gescheitert", gescheitert);
    RecordProperty("OhneFolgen", ohneFolgen);
    RecordProperty("Verstoesse", verstoesse);
    RecordProperty("Sekunden", std::to_string(sekunden));
    std::printf("%s: %ld Aufrufe, %d Fehlerfälle (%s), gescheitert: %d, ohne Folgen: %d, "
                "Verstöße: %d, %.1f s\n",
                fall.name.c_str(), aufrufe, faelle,
                fall.teuer ? "Fehlerarten reihum" : "jede Fehlerart bei jedem Aufruf", gescheitert,
                ohneFolgen, verstoesse, sekunden);
}

INSTANTIATE_TEST_SUITE_P(Befehle, Fehlertabelle, testing::ValuesIn(BefehlsFaelle()),
                         [](const auto& info) { return FallName(info.param); });

} // namespace
} // namespace qvt::test
