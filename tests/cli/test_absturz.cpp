// Crash test: qvt autobuchen killed with SIGKILL at random moments never leaves a damaged book.
#include "cli/qvtlauf.h"
#include "fs/dateisystem.h"
#include "geschichte.h"
#include "store/ini.h"
#include "testhilfen.h"
#include "transaction/transaktion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;
using Uhr = std::chrono::steady_clock;

bool Vollstaendig(const std::string& text) {
    return text.empty() || (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0);
}

bool ErsteDatendatei(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (!IstTempDatei(e.path().filename().string())) return true;
    return false;
}

TEST(Absturz, AbgebrocheneLaeufeLassenVollstaendigeDateienUndDasBuchGehtWeiter) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis arbeit;
    const fs::path skript = arbeit / "skript.txt";
    SchreibeDatei(skript, bench::ErzeugeGeschichte(10, 20).skript);

    // How long a whole replay takes here, to spread the kills over it.
    const fs::path probe = arbeit / "probe";
    fs::create_directory(probe);
    const auto start = Uhr::now();
    ASSERT_EQ(Qvt({"-C", probe.string(), "autobuchen", skript.string()}).status, 0);
    const auto dauer = std::chrono::duration_cast<std::chrono::microseconds>(Uhr::now() - start);

    std::mt19937 zufall(20061215);
    const int toetungen = 16;
    int dateienGeprueft = 0, tempGesehen = 0, beschaedigt = 0, vollendet = 0;
    for (int k = 0; k < toetungen; ++k) {
        const fs::path dir = arbeit / ("buch" + std::to_string(k));
        fs::create_directory(dir);
        std::uniform_int_distribution<long> verzoegerung(0, dauer.count() * 11 / 10);
        const pid_t pid = StarteQvt({"-C", dir.string(), "autobuchen", skript.string()});
        ASSERT_GT(pid, 0);
        int status = 0;
        bool beendet = false;
        if (k % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(verzoegerung(zufall)));
        } else {
            // Every other kill falls among the renames at the end, which take only a few
            // milliseconds of the run: once the first data file is there.
            std::uniform_int_distribution<long> danach(0, 3000);
            while (!(beendet = ::waitpid(pid, &status, WNOHANG) == pid) && !ErsteDatendatei(dir))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::this_thread::sleep_for(std::chrono::microseconds(danach(zufall)));
        }
        if (!beendet) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (WIFEXITED(status)) ++vollendet;

        TDateisystem platte;
        TTransaktion lesen(platte);
        const TRegion deutsch = TRegion::Deutsch();
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name == ".quorvantel") continue; // the journal's folder
            if (IstTempDatei(name)) {
                ++tempGesehen;
                continue;
            }
            EXPECT_EQ(e.path().extension(), ".qvt") << name;
            const std::string text = LiesDatei(e.path());
            ++dateienGeprueft;
            if (!Vollstaendig(text)) ++beschaedigt;
            EXPECT_TRUE(Vollstaendig(text)) << name;
            TArbeitsverzeichnis imDir(dir);
            TIniStore geladen(name, lesen, deutsch);
            EXPECT_EQ(geladen.Text(), text) << name; // loads, and saves back unchanged
        }

        // The next start clears what the kill left and books on. It is a command that writes
        // (status only reads); answered No, the start is all this one does.
        const TLauf s = Qvt({"-C", dir.string(), "pakt-anlegen"});
        EXPECT_EQ(s.status, 3) << s.err;
        EXPECT_EQ(Qvt({"-C", dir.string(), "status"}).status, 0);
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_FALSE(IstTempDatei(e.path().filename().string())) << e.path();
        if (!fs::exists(dir / "A_Quorvantel.qvt")) {
            EXPECT_EQ(Qvt({"-C", dir.string(), "pakt-anlegen", "--ja"}).status, 0);
        }
        const TLauf ein = Qvt({"-C", dir.string(), "einzahlen", "Nachher"});
        EXPECT_EQ(ein.status, 0) << ein.err;
    }
    std::printf("Tötungen: %d (davon %d schon fertig), Dateien geprüft: %d, temporäre Dateien "
                "gesehen: %d, beschädigt: %d\n",
                toetungen, vollendet, dateienGeprueft, tempGesehen, beschaedigt);
    EXPECT_EQ(beschaedigt, 0);
}

} // namespace
} // namespace qvt::test
