// A reader's snapshot: what counts as a change between its two looks at the book, when a
// journal is a commit under way and when one a crash left, and that a read beside a commit is
// read again.
#include "base/fehler.h"
#include "report/buchlesen.h"
#include "report/pruefen.h"
#include "testhilfen.h"
#include "transaction/lesestand.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

class LeseStand : public ::testing::Test {
protected:
    void SetUp() override {
        SchreibeDatei(dir_ / "A_Quorvantel.qvt", "[aktuelle Daten]\r\n");
        SchreibeDatei(dir_ / "Elvorn.qvt", "[Kopfdaten]\r\nSummeEinz=10\r\n");
        fs::create_directory(dir_ / ".quorvantel");
    }
    std::string Verzeichnis() const { return dir_.Pfad().string(); }
    // A commit's replacement of a data file: a new file renamed over it.
    void ErsetzeDurchUmbenennen(const char* name, std::string_view bytes) {
        const fs::path temp = dir_ / (std::string(".") + name + ".tmp-Zz9Yy8");
        SchreibeDatei(temp, bytes);
        fs::rename(temp, dir_ / name);
    }
    TTempVerzeichnis dir_;
};

// Another program holding the book's lock as a writer does, until the object goes.
class TFremdeSperre {
public:
    explicit TFremdeSperre(const fs::path& dir) {
        int bereit[2];
        if (::pipe(bereit) != 0 || ::pipe(ende_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ende_[1]);
            const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            char c = 'x';
            if (::write(bereit[1], &c, 1) != 1) ::_exit(1);
            (void)!::read(ende_[0], &c, 1);
            ::_exit(0);
        }
        ::close(ende_[0]);
        ende_[0] = -1;
        char c;
        gehalten_ = pid_ > 0 && ::read(bereit[0], &c, 1) == 1;
        ::close(bereit[0]);
        ::close(bereit[1]);
    }
    ~TFremdeSperre() {
        ::close(ende_[1]);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool Gehalten() const { return gehalten_; }

private:
    int ende_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool gehalten_ = false;
};

struct TAenderung {
    const char* name;
    void (*tun)(LeseStand& t, const fs::path& dir);
    bool gleich; // the two states count as one
};

void PrintTo(const TAenderung& a, std::ostream* os) {
    *os << a.name;
}

class LeseStandAenderung : public LeseStand, public ::testing::WithParamInterface<TAenderung> {
public:
    using LeseStand::ErsetzeDurchUmbenennen;
};

TEST_P(LeseStandAenderung, ZaehltNurWasEinBefehlAendert) {
    const TLeseStand vorher = TLeseStand::Aufnehmen(Verzeichnis());
    ASSERT_TRUE(vorher.Ruhig());
    GetParam().tun(*this, dir_.Pfad());
    EXPECT_EQ(vorher.GleichUndRuhig(TLeseStand::Aufnehmen(Verzeichnis())), GetParam().gleich);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, LeseStandAenderung,
    ::testing::Values(
        TAenderung{"Nichts", [](LeseStand&, const fs::path&) {}, true},
        // Temporary files of a commit that has not yet begun renaming.
        TAenderung{"TemporaereDatei",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / ".Elvorn.qvt.tmp-Ab12Cd", "x");
                       SchreibeDatei(d / ".quorvantel" / ".journal.tmp-Ab12Cd", "x");
                   },
                   true},
        // A command's record and log line: a command ran, whatever its data files look like.
        TAenderung{"Datensatz",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / ".quorvantel" / "befehl-00000001", "x");
                   },
                   false},
        TAenderung{"Protokollzeile",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / ".quorvantel" / "protokoll", "x\n");
                   },
                   false},
        // The same bytes under a new inode are another command's file all the same.
        TAenderung{"UmbenanntGleicherInhalt",
                   [](LeseStand& t, const fs::path& d) {
                       static_cast<LeseStandAenderung&>(t).ErsetzeDurchUmbenennen(
                           "Elvorn.qvt", LiesDatei(d / "Elvorn.qvt"));
                   },
                   false},
        TAenderung{"AndereGroesse",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / "Elvorn.qvt", "[Kopfdaten]\r\nSummeEinz=100\r\n");
                   },
                   false},
        TAenderung{"NeueDatei",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / "A_Kassendaten202601.qvt", "[Kasse]\r\n");
                   },
                   false},
        TAenderung{"DateiWeg", [](LeseStand&, const fs::path& d) { fs::remove(d / "Elvorn.qvt"); },
                   false},
        // A journal no program works on is one a crash left: quiet, but another state.
        TAenderung{"JournalErschienen",
                   [](LeseStand&, const fs::path& d) {
                       SchreibeDatei(d / ".quorvantel" / "journal", "j");
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeseStand, EinJournalIstNurMitHalterEinBefehlImGang) {
    SchreibeDatei(dir_ / ".quorvantel" / "journal", "j");
    const TLeseStand liegen = TLeseStand::Aufnehmen(Verzeichnis());
    EXPECT_TRUE(liegen.Ruhig());
    EXPECT_TRUE(liegen.Unterbrochen());
    EXPECT_TRUE(liegen.GleichUndRuhig(TLeseStand::Aufnehmen(Verzeichnis())));
    {
        TFremdeSperre sperre(dir_.Pfad());
        ASSERT_TRUE(sperre.Gehalten());
        EXPECT_TRUE(AnderesProgrammHaeltBuch(Verzeichnis()));
        const TLeseStand imGang = TLeseStand::Aufnehmen(Verzeichnis());
        EXPECT_FALSE(imGang.Ruhig());
        EXPECT_FALSE(imGang.Unterbrochen());
        EXPECT_FALSE(liegen.GleichUndRuhig(imGang));
    }
    EXPECT_FALSE(AnderesProgrammHaeltBuch(Verzeichnis()));
    // The journal replaced by the next command's: another state, though quiet on both sides.
    fs::remove(dir_ / ".quorvantel" / "journal");
    SchreibeDatei(dir_ / ".quorvantel" / "journal", "k");
    EXPECT_FALSE(liegen.GleichUndRuhig(TLeseStand::Aufnehmen(Verzeichnis())));
}

// A commit that runs wholly inside a read leaves no journal at either look; only the files
// tell it, and the read must be taken again.
TEST_F(LeseStand, EinLesenNebenEinemBefehlWirdWiederholt) {
    int versuche = 0;
    std::string gelesen;
    StillLesen(Verzeichnis(), [&] {
        ++versuche;
        gelesen = LiesDatei(dir_ / "Elvorn.qvt");
        if (versuche == 1) ErsetzeDurchUmbenennen("Elvorn.qvt", "[Kopfdaten]\r\nSummeEinz=20\r\n");
    });
    EXPECT_EQ(versuche, 2);
    EXPECT_EQ(gelesen, "[Kopfdaten]\r\nSummeEinz=20\r\n");
}

TEST_F(LeseStand, EinFehlerNebenEinemBefehlZaehltNicht) {
    int versuche = 0;
    StillLesen(Verzeichnis(), [&] {
        if (++versuche == 1) {
            ErsetzeDurchUmbenennen("Elvorn.qvt", "[Kopfdaten]\r\n");
            throw TQvtFehler("halb gelesen");
        }
    });
    EXPECT_EQ(versuche, 2);
    // From a quiet read the error is the reader's own.
    EXPECT_THROW(StillLesen(Verzeichnis(), [] { throw TQvtFehler("kaputt"); }), TQvtFehler);
}

std::string Meldung(const std::function<void()>& f) {
    try {
        f();
    } catch (const TQvtFehler& e) {
        return e.what();
    }
    return {};
}

TEST_F(LeseStand, EinBuchDasBeschaeftigtBleibtHeisstBeschaeftigt) {
    SchreibeDatei(dir_ / ".quorvantel" / "journal", "j");
    bool gelesen = false;
    auto lesen = [&] { gelesen = true; };
    {
        TFremdeSperre sperre(dir_.Pfad());
        ASSERT_TRUE(sperre.Gehalten());
        for (bool mitUnterbrochenem : {true, false}) {
            const std::string m = Meldung([&] {
                StillLesen(Verzeichnis(), lesen, mitUnterbrochenem, std::chrono::milliseconds(50));
            });
            EXPECT_NE(m.find("schreibt ein anderes Programm darin"), std::string::npos) << m;
            EXPECT_EQ(m.find("unterbrochen"), std::string::npos) << m;
        }
        EXPECT_FALSE(gelesen);
    }
    // The crash's journal: shown as the state before it by readers that can, and named to the
    // others.
    StillLesen(Verzeichnis(), lesen, true, std::chrono::milliseconds(50));
    EXPECT_TRUE(gelesen);
    gelesen = false;
    const std::string m =
        Meldung([&] { StillLesen(Verzeichnis(), lesen, false, std::chrono::milliseconds(50)); });
    EXPECT_NE(m.find("unterbrochenen Befehls"), std::string::npos) << m;
    EXPECT_FALSE(gelesen);
}

// A temporary file while another program holds the book is its commit under way, a replay's
// say; only while none does is it what a crash left, and a finding.
TEST_F(LeseStand, TemporaereDateiNurOhneHalterEinBefund) {
    SchreibeDatei(dir_ / ".Elvorn.qvt.tmp-Ab12Cd", "h");
    auto temporaere = [&] {
        int n = 0;
        for (const TBefund& b :
             PruefeBuch(LiesBuch(Verzeichnis(), TRegion::Deutsch()), TRegion::Deutsch()))
            n += BefundText(b) == ".Elvorn.qvt.tmp-Ab12Cd: übrig gebliebene temporäre Datei";
        return n;
    };
    {
        TFremdeSperre sperre(dir_.Pfad());
        ASSERT_TRUE(sperre.Gehalten());
        EXPECT_EQ(temporaere(), 0);
    }
    EXPECT_EQ(temporaere(), 1);
}

} // namespace
} // namespace qvt::test
