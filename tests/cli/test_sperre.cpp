// One program per book: a second window or qvt on the same directory stops and touches nothing.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

const std::string Besetzt =
    "Fehler: Das Buchungsverzeichnis wird bereits von einem anderen Quorvantel-Programm benutzt.\n";

void PruefeZweiteProgramme(const fs::path& dir, const fs::path& anderes) {
    const TLauf q = Qvt({"-C", dir.string(), "pakt-anlegen", "--ja"});
    EXPECT_EQ(q.status, 1);
    EXPECT_EQ(q.err, Besetzt);
    EXPECT_TRUE(q.aus.empty());
    // A command that only reads takes no lock.
    const TLauf leser = Qvt({"-C", dir.string(), "status"});
    EXPECT_EQ(leser.status, 0);
    EXPECT_EQ(leser.err, "Kein Pakt in " + fs::canonical(dir).string() + "\n");
    EXPECT_EQ(leser.aus.rfind("Buchungsmonat: \nEingangsbuchungen: ---\n", 0), 0u) << leser.aus;
#ifdef QVT_FENSTER
    const TLauf f = Programm(QVT_FENSTER, {"-C", dir.string()});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.err, Besetzt);
#endif
    EXPECT_EQ(Qvt({"-C", anderes.string(), "status"}).status, 0); // another book is free
}

class Sperre : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::create_directory(laufzeit_);
        fs::permissions(laufzeit_, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", laufzeit_.c_str(), 1);
        fs::create_directory(buch_);
        fs::create_directory(anderes_);
    }
    TTempVerzeichnis arbeit_;
    fs::path buch_ = arbeit_ / "buch", anderes_ = arbeit_ / "anderes", laufzeit_ = arbeit_ / "xdg";
};

#ifdef QVT_FENSTER
TEST_F(Sperre, EinOffenesFensterHaeltDasBuch) {
    const pid_t fenster = StarteProgramm(QVT_FENSTER, {"-C", buch_.string()});
    ASSERT_TRUE(WarteAufSperre(buch_, fenster));
    PruefeZweiteProgramme(buch_, anderes_);
    EXPECT_TRUE(fs::is_empty(buch_)); // neither the window nor the refused ones wrote a file
    ::kill(fenster, SIGTERM);
    ::waitpid(fenster, nullptr, 0);
    EXPECT_EQ(Qvt({"-C", buch_.string(), "status"}).status, 0);
}
#endif

TEST_F(Sperre, EinLaufendesQvtHaeltDasBuch) {
    // Standard input is a terminal: qvt holds the lock while it waits for the answer to its
    // question. (A script that is a pipe is refused, so it cannot keep qvt waiting.)
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int eingabe = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(eingabe, 0);
    const pid_t erster = StarteQvtMitEingabe({"-C", buch_.string(), "pakt-anlegen"}, eingabe);
    ::close(eingabe);
    ASSERT_TRUE(WarteAufSperre(buch_, erster));
    PruefeZweiteProgramme(buch_, anderes_);
    const std::string ja = "j\n";
    EXPECT_EQ(::write(terminal, ja.data(), ja.size()), static_cast<ssize_t>(ja.size()));
    int status = 0;
    ::waitpid(erster, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(buch_ / "A_Quorvantel.qvt"));
}

} // namespace
} // namespace qvt::test
