// Crash table: each command killed at every one of its file-system calls on the book in turn;
// the next start leaves the book byte for byte as it was before the command or after it.
#include "cli/stoerlauf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

class Absturztabelle : public testing::TestWithParam<TBefehlsFall> {};

// The undisturbed run supplies both yardsticks, the finished book and the number of calls N; then
// N runs follow, each from a fresh copy and killed one call later than the last.
TEST_P(Absturztabelle, JederAbbruchLaesstDasBuchGanzDavorOderGanzDanach) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    const auto start = Uhr::now();
    const TBefehlsFall& fall = GetParam();
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    const std::vector<std::string> args = werk.Argumente(fall, buch);
    const TBaum davor = LiesBaum(werk.Vorher(fall));

    // One undisturbed run gives the book after and the number of calls.
    KopiereBuch(werk.Vorher(fall), buch);
    // With the default bei = 0 no call is hit, but the calls are still counted and logged.
    const TGestoerterLauf probe = QvtGestoert(args, {}, true);
    ASSERT_EQ(probe.status, 0) << probe.err;
    const TBaum danach = LiesBaum(buch);
    // Were both books equal, the comparisons below could not tell a rollback from a completed
    // command.
    ASSERT_FALSE(danach == davor) << "der Befehl hat nichts geändert";
    // Each killed run is followed by status before its book is compared, so status itself must
    // leave a finished book unchanged.
    ASSERT_EQ(Qvt({"-C", buch.string(), "status"}).status, 0);
    ASSERT_TRUE(LiesBaum(buch) == danach) << "status hat das Buch geändert";
    const long aufrufe = probe.gezaehlt;
    ASSERT_GT(aufrufe, 0);

    int toetungen = 0, geprueft = 0, wieDavor = 0, wieDanach = 0, gemischt = 0, zurueck = 0;
    // Calls count from 1 and the log from 0, so call n is protokoll entry n - 1.
    for (long n = 1; n <= aufrufe; ++n) {
        KopiereBuch(werk.Vorher(fall), buch);
        // The empty kind counts all calls, as in the undisturbed run; otherwise n would point at a
        // different call.
        const TGestoerterLauf lauf = QvtGestoert(args, {"", n, "kill"});
        // A run that ends before its nth call exits normally and is not counted, which the
        // comparison with aufrufe at the end reveals.
        if (lauf.status == -1) ++toetungen;
        const TLauf neustart = Qvt({"-C", buch.string(), "status"});
        EXPECT_EQ(neustart.status, 0) << "Abbruch bei Aufruf " << n << ": " << neustart.err;
        // Only counted for the printed summary; a kill before the first change or after the last
        // may need no rollback.
        if (neustart.err.find("Hinweis: Ein unterbrochener Befehl wurde zurückgenommen") !=
            std::string::npos)
            ++zurueck;
        const TBaum ist = LiesBaum(buch);
        ++geprueft;
        if (ist == davor) {
            ++wieDavor;
        } else if (ist == danach) {
            ++wieDanach;
        } else if (++gemischt <= 5) {
            // Every mixed book is counted, but only five are described, so one broken command does
            // not flood the output.
            ADD_FAILURE() << "Abbruch bei Aufruf " << n << " von " << aufrufe << " ("
                          << probe.protokoll.at(static_cast<std::size_t>(n - 1))
                          << "): das Buch ist weder wie davor noch wie danach\n"
                          << Abweichung(ist, davor, danach);
        }
    }
    const double sekunden = std::chrono::duration<double>(Uhr::now() - start).count();
    EXPECT_EQ(gemischt, 0) << "gemischte Bücher (nur die ersten 5 oben beschrieben)";
    EXPECT_EQ(toetungen, aufrufe) << "nicht jeder Lauf erreichte seinen Aufruf";
    RecordProperty("Aufrufe", static_cast<int>(aufrufe));
    RecordProperty("Toetungen", toetungen);
    RecordProperty("BuecherGeprueft", geprueft);
    RecordProperty("BuecherGemischt", gemischt);
    RecordProperty("Sekunden", std::to_string(sekunden));
    std::printf("%s: %ld Aufrufe, Tötungen: %d, Bücher geprüft: %d (wie davor %d, wie danach %d), "
                "gemischt: %d, Rücknahmen gemeldet: %d, %.1f s\n",
                fall.name.c_str(), aufrufe, toetungen, geprueft, wieDavor, wieDanach, gemischt,
                zurueck, sekunden);
}

INSTANTIATE_TEST_SUITE_P(Befehle, Absturztabelle, testing::ValuesIn(BefehlsFaelle()),
                         [](const auto& info) { return FallName(info.param); });

} // namespace
} // namespace qvt::test
