// The commit's error paths: what a failed commit made (temporary files, a journal not yet in
// force) is removed through the file system, under its fault seam, and the files stay as they
// were.
#include "base/fehler.h"
#include "testhilfen.h"
#include "transaction/transaktion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

class TText final : public TDateiInhalt {
public:
    explicit TText(std::string_view bytes) : text(bytes) {}
    std::string Bytes(const std::string&) const override { return text; }
    std::string text;
};

std::shared_ptr<TDateiInhalt> LiesText(std::string_view bytes) {
    return std::make_shared<TText>(bytes);
}

struct TFehlerFall {
    const char* name;
    TAufruf aufruf;
    int nummer; // the call of that kind that fails
};

void PrintTo(const TFehlerFall& f, std::ostream* os) {
    *os << f.name;
}

class FestschreibungFehler : public ::testing::TestWithParam<TFehlerFall> {
protected:
    // Three files, few enough to be flushed one by one, and a fourth made by the unit.
    void SetUp() override {
        for (const char* n : {"a.qvt", "b.qvt", "c.qvt"})
            SchreibeDatei(dir / n, std::string("alt ") + n);
        davor = Bestand(dir.Pfad());
    }

    // Saves new bytes to every file in one unit and commits it, failing the case's call of the
    // commit, and every removal when entfernenScheitert.
    void Festschreiben(bool entfernenScheitert) {
        TTransaktion t(platte);
        t.Beginne();
        for (const char* n : {"a.qvt", "b.qvt", "c.qvt", "d.qvt"}) {
            TTransaktion::TEintrag* griff = nullptr;
            auto inhalt = std::static_pointer_cast<TText>(t.Oeffne(n, &LiesText, &griff));
            inhalt->text = std::string("neu ") + n;
            t.PruefeSpeichern(griff);
            t.Gespeichert(griff);
            t.Geschlossen(griff);
        }
        Stoere(entfernenScheitert);
        t.Festschreiben();
    }

    void Stoere(bool entfernenScheitert) {
        const TFehlerFall f = GetParam();
        platte.Stoerung = [f, entfernenScheitert, n = 0](TAufruf a, const std::string&) mutable {
            if (a == f.aufruf && ++n == f.nummer) return ENOSPC;
            return entfernenScheitert && a == TAufruf::Entfernen ? EACCES : 0;
        };
    }

    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir{dir.Pfad()};
    TDateisystem platte{true};
    std::map<std::string, std::string> davor;
};

TEST_P(FestschreibungFehler, LeavesTheFilesAsTheyWereAndRemovesWhatItMadeThroughTheSeam) {
    EXPECT_THROW(Festschreiben(false), TQvtFehler);
    platte.Stoerung = nullptr;
    EXPECT_EQ(Bestand(dir.Pfad()), davor);
}

// Failures before the journal is in place, whose clean-up is removals alone.
class FestschreibungVorJournal : public FestschreibungFehler {};

// The seam decides the clean-up too: where it fails every removal, the temporary files stay
// (for the start's clean-up) and the error is still the first one.
TEST_P(FestschreibungVorJournal,
       ARemovalThatFailsTooKeepsTheFirstErrorAndLeavesOnlyTemporaryFiles) {
    try {
        Festschreiben(true);
        FAIL() << "no error";
    } catch (const TQvtFehler& e) {
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
    platte.Stoerung = nullptr;
    std::size_t temps = 0;
    for (const auto& [name, bytes] : Bestand(dir.Pfad())) {
        if (davor.count(name)) continue;
        EXPECT_TRUE(IstTempDatei(fs::path(name).filename().string())) << name;
        ++temps;
    }
    EXPECT_GT(temps, 0u);
    ASSERT_TRUE(RaeumeTempDateienAuf("."));
    RaeumeTempDateienAuf(BuchOrdner);
    EXPECT_EQ(Bestand(dir.Pfad()), davor);
}

// Calls in order: the four temporary files, the hidden folder made and flushed, the files' and
// the journal's flushes, the journal's rename and its folder's flush, the files' renames.
const TFehlerFall VorJournal[] = {
    {"ZweiteTempdatei", TAufruf::Oeffnen, 2}, {"DritteSchreibung", TAufruf::Schreiben, 3},
    {"VerborgenerOrdner", TAufruf::Flush, 1}, {"ErsteDateiFlush", TAufruf::Flush, 2},
    {"JournalFlush", TAufruf::Flush, 6},      {"JournalUmbenennen", TAufruf::Umbenennen, 1}};
const TFehlerFall NachJournal[] = {{"JournalOrdnerFlush", TAufruf::Flush, 7},
                                   {"ErsteDatei", TAufruf::Umbenennen, 2},
                                   {"DritteDatei", TAufruf::Umbenennen, 4}};

std::string Name(const ::testing::TestParamInfo<TFehlerFall>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(VorJournal, FestschreibungFehler, ::testing::ValuesIn(VorJournal), Name);
INSTANTIATE_TEST_SUITE_P(NachJournal, FestschreibungFehler, ::testing::ValuesIn(NachJournal), Name);
INSTANTIATE_TEST_SUITE_P(Faelle, FestschreibungVorJournal, ::testing::ValuesIn(VorJournal), Name);

} // namespace
} // namespace qvt::test
