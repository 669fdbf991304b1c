// Fault injection: every failing system call of every command's saves, one at a time.
#include "base/fehler.h"
#include "testbuch.h"
#include "transaction/protokoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Maps file name to content for the top level of the folder only. What lies under .quorvantel is
// not descended into and so plays no part in the comparisons below.
std::map<std::string, std::string> Dateien(const fs::path& dir) {
    std::map<std::string, std::string> inhalt;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) inhalt[e.path().filename().string()] = LiesDatei(e.path());
    return inhalt;
}

// A data file is complete when it is empty or ends with the layout every save writes.
bool Vollstaendig(const std::string& text) {
    // The size is tested first because size() - 4 would wrap around for a shorter text.
    return text.empty() || (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0);
}

// One row of the test. vorbereiten brings a new book to the state the command needs, before any
// fault is armed; only the calls made by ausfuehren are counted and made to fail.
struct TBefehl {
    const char* name;
    std::function<void(TBuch&, TAufzeichnendeOberflaeche&)> vorbereiten;
    std::function<void(TBuch&, TAufzeichnendeOberflaeche&)> ausfuehren;
};

// The rows do not build on each other: every run prepares its own book in its own folder.
const std::vector<TBefehl>& Befehle() {
    static const std::vector<TBefehl> befehle = {
        {"PaktAnlegen", [](TBuch&, TAufzeichnendeOberflaeche& ui) { ui.antworten = {true}; },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlPaktAnlegen(); }},
        {"Einzahlen",
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.PaktNeu(KodiereDatum(2006, 3, 1)); },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlEinzahlen("Elvorn", "100"); }},
        {"Auszahlen",
         [](TBuch& b, TAufzeichnendeOberflaeche& ui) {
             b.PaktNeu(KodiereDatum(2006, 3, 1));
             b.BefehlEinzahlen("Elvorn", "100");
             // Set last, so that the answer is still waiting when ausfuehren makes the withdrawal.
             ui.antworten = {true};
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlAuszahlen("Elvorn", "80"); }},
        {"MonatAbschliessen",
         [](TBuch& b, TAufzeichnendeOberflaeche& ui) {
             b.PaktNeu(KodiereDatum(2006, 3, 1));
             b.BefehlEinzahlen("Elvorn", "100");
             ui.antworten = {true};
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlMonatAbschliessen(); }},
        {"Autobuchen",
         [](TBuch&, TAufzeichnendeOberflaeche&) {
             // The path is relative to the book folder, which TLauf has made current by now. The
             // script therefore lies beside the book and does not show up in Dateien.
             SchreibeDatei("../skript.txt", "NeuPakt,01.03.2006\r\nEinzahlg,Elvorn,100\r\n"
                                            "Auszahlg,Elvorn,80\r\nMonatsab,200603\r\n");
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.Autobuchen("../skript.txt"); }},
        // Taking back a closing replaces two files and removes the two it made; restoring it
        // makes them again.
        {"Rueckgaengig",
         [](TBuch& b, TAufzeichnendeOberflaeche& ui) {
             ui.antworten = {true, true, true};
             b.BefehlPaktAnlegen();
             b.BefehlEinzahlen("Elvorn", "100");
             b.BefehlMonatAbschliessen();
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlRueckgaengig(); }},
        {"Wiederherstellen",
         [](TBuch& b, TAufzeichnendeOberflaeche& ui) {
             ui.antworten = {true, true, true};
             b.BefehlPaktAnlegen();
             b.BefehlMonatAbschliessen();
             b.BefehlRueckgaengig();
             // Assigning replaces whatever answers the preparation left over, so the restore
             // starts with exactly one.
             ui.antworten = {true};
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlWiederherstellen(); }},
        // A new command drops the records of the two commands taken back before it.
        {"EinzahlenNachRueckgaengig",
         [](TBuch& b, TAufzeichnendeOberflaeche& ui) {
             // Two deposits are booked and both taken back, which leaves two records for the
             // deposit of Ruun to drop. The test looks for that name when the removal of such a
             // record fails.
             ui.antworten = {true, true, true, true, true};
             b.BefehlPaktAnlegen();
             b.BefehlEinzahlen("Elvorn", "100");
             b.BefehlEinzahlen("Tesk", "20");
             b.BefehlRueckgaengig();
             b.BefehlRueckgaengig();
         },
         [](TBuch& b, TAufzeichnendeOberflaeche&) { b.BefehlEinzahlen("Ruun", "30"); }},
    };
    return befehle;
}

// One book in a temporary folder of its own. The order of the members matters: they are destroyed
// in reverse, so the book goes while ui and datei still exist, and the temporary folder goes last.
struct TLauf {
    TTempVerzeichnis aussen;
    fs::path dir = aussen / "buch";
    TAufzeichnendeOberflaeche ui;
    TDateisystem datei{true};
    std::unique_ptr<TArbeitsverzeichnis> imDir;
    std::unique_ptr<TBuch> buch;

    // The folder must exist before it is made the working directory, and the book must be started
    // before it is prepared. No Stoerung is set yet, so the preparation neither fails nor counts.
    explicit TLauf(const TBefehl& b) {
        fs::create_directory(dir);
        imDir = std::make_unique<TArbeitsverzeichnis>(dir);
        buch = std::make_unique<TBuch>(ui, datei, TRegion::Deutsch());
        buch->Start();
        b.vorbereiten(*buch, ui);
    }
};

// For each command and kind of call, a first run only counts the calls. Then each of them fails
// once in a run of its own: three writes mean three further runs, failing the first, the second
// and the third. A run ends in one of four ways: the log lost a line, a dropped record stayed
// behind, the last journal flush failed unseen, or the command failed and changed no data file.
TEST(Fehlerinjektion, JederScheiterndeAufrufJedesBefehls) {
    const std::pair<TAufruf, const char*> arten[] = {{TAufruf::Oeffnen, "Oeffnen"},
                                                     {TAufruf::Schreiben, "Schreiben"},
                                                     {TAufruf::Flush, "Flush"},
                                                     {TAufruf::Umbenennen, "Umbenennen"},
                                                     {TAufruf::Entfernen, "Entfernen"}};
    const int fehlerArten[] = {ENOSPC, EACCES, EISDIR};
    int faelle = 0;
    std::map<TAufruf, int> jeArt; // every kind of call is made by some command
    for (const TBefehl& befehl : Befehle()) {
        for (const auto& eintrag : arten) {
            // Plain variables, as the lambdas below capture them: clang before 16 cannot
            // capture a structured binding.
            const TAufruf art = eintrag.first;
            const char* const artName = eintrag.second;
            // How many calls of this kind the command makes when nothing fails.
            int aufrufe = 0;
            std::map<std::string, std::string> ungestoert; // the book after it
            {
                // The block ends this run, and with it its working directory, before the next
                // TLauf is built.
                TLauf lauf(befehl);
                // The hook sees each call before it is made: 0 lets it through, any other value is
                // the errno it fails with.
                lauf.datei.Stoerung = [&](TAufruf a, const std::string&) {
                    aufrufe += a == art;
                    return 0;
                };
                befehl.ausfuehren(*lauf.buch, lauf.ui);
                ungestoert = Dateien(lauf.dir);
            }
            jeArt[art] += aufrufe;
            for (int n = 1; n <= aufrufe; ++n) {
                // Walks through the error codes as n grows: EACCES for n = 1, EISDIR for 2, ENOSPC
                // for 3, then again from EACCES.
                const int fehler = fehlerArten[n % 3];
                SCOPED_TRACE(std::string(befehl.name) + " " + artName + " #" + std::to_string(n) +
                             " " + std::strerror(fehler));
                TLauf lauf(befehl);
                // Taken after the preparation, so it is the state a failed command must leave
                // behind.
                const auto davor = Dateien(lauf.dir);
                int zaehler = 0;
                std::string getroffen;
                lauf.datei.Stoerung = [&](TAufruf a, const std::string& name) {
                    // The counter moves only for calls of the wanted kind, and only the nth fails.
                    // Calls made afterwards, such as those that clean up, go through.
                    if (a == art && ++zaehler == n) {
                        getroffen = name;
                        return fehler;
                    }
                    return 0;
                };
                std::string meldung;
                // An empty meldung afterwards means that the command ran to its end. Exceptions of
                // other types are not caught and fail the test.
                try {
                    befehl.ausfuehren(*lauf.buch, lauf.ui);
                } catch (const TQvtFehler& e) {
                    meldung = e.what();
                }
                ++faelle;
                // Without a hit, this run made fewer calls than the counting run, and the checks
                // below would prove nothing.
                ASSERT_FALSE(getroffen.empty());
                lauf.datei.Stoerung = nullptr;
                const auto danach = Dateien(lauf.dir);
                if (meldung.empty() && getroffen == ProtokollName) {
                    // The log's line is no part of the command: it is complete, and a notice
                    // names the log.
                    EXPECT_EQ(danach, ungestoert);
                    // Only the beginning of the notice is compared; what follows the file name is
                    // left open.
                    const std::string hinweis = "Eine Zeile fehlt im Protokoll; der Befehl selbst "
                                                "ist davon nicht betroffen. Datei \"" +
                                                VollerName(ProtokollName) + "\"";
                    EXPECT_TRUE(
                        std::any_of(lauf.ui.hinweise.begin(), lauf.ui.hinweise.end(),
                                    [&](const std::string& h) { return h.rfind(hinweis, 0) == 0; }))
                        << testing::PrintToString(lauf.ui.hinweise);
                    continue;
                }
                if (meldung.empty() && art == TAufruf::Entfernen &&
                    getroffen.starts_with(".quorvantel/befehl-")) {
                    // A dropped record is removed once the command is complete: where that
                    // fails it stays, is never offered, and the next command removes it.
                    EXPECT_EQ(danach, ungestoert);
                    EXPECT_TRUE(fs::exists(lauf.dir / getroffen));
                    // A second book on the same folder has to rely on what is on disk, so it shows
                    // whether the leftover record is mistaken for a valid one.
                    TBuch neuStart(lauf.ui, lauf.datei, TRegion::Deutsch());
                    neuStart.Start();
                    const TKorrekturAngebot angebot = neuStart.Korrektur();
                    // An ASSERT, because the offer is dereferenced in the next line.
                    ASSERT_TRUE(angebot.rueckgaengig);
                    EXPECT_NE(angebot.rueckgaengig->find("Ruun"), std::string::npos);
                    EXPECT_FALSE(angebot.wiederherstellen);
                    // One answer for the undo and one for the restore that follows it.
                    lauf.ui.antworten = {true, true};
                    EXPECT_EQ(neuStart.BefehlRueckgaengig().art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    // The command just taken back must be offered for restoring under the same
                    // text, and restoring it must bring back the very same files.
                    EXPECT_EQ(neuStart.Korrektur().wiederherstellen, angebot.rueckgaengig);
                    EXPECT_EQ(neuStart.BefehlWiederherstellen().art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    EXPECT_EQ(Dateien(lauf.dir), ungestoert);
                    EXPECT_EQ(neuStart.BefehlEinzahlen("Nachher", "100").art,
                              TBefehlsErgebnis::TArt::Ausgefuehrt);
                    EXPECT_FALSE(fs::exists(lauf.dir / getroffen));
                    continue;
                }
                if (meldung.empty()) {
                    // Else only the flush after the journal is gone may fail unseen: by then
                    // every file is in place and flushed.
                    EXPECT_EQ(art, TAufruf::Flush);
                    EXPECT_EQ(getroffen, ".quorvantel/journal");
                    continue;
                }
                // Nothing of a failed command reaches the disk.
                EXPECT_EQ(danach, davor);
                // The message must match to the last character, with the full path of the file hit
                // and the text of the injected error. Two wordings are accepted, for creating and
                // for opening a file.
                const std::string voll = VollerName(getroffen);
                const bool erstellen = meldung == "Datei \"" + voll +
                                                      "\" kann nicht erstellt werden. " +
                                                      std::strerror(fehler);
                const bool oeffnen = meldung == "Datei " + voll + " kann nicht geöffnet werden. " +
                                                    std::strerror(fehler);
                EXPECT_TRUE(erstellen || oeffnen) << meldung;

                for (const auto& [name, text] : danach) {
                    EXPECT_FALSE(IstTempDatei(name)) << name;
                    EXPECT_TRUE(Vollstaendig(text)) << name;
                }

                // Once the fault is gone the book works: a fresh start books again.
                TBuch neuStart(lauf.ui, lauf.datei, TRegion::Deutsch());
                neuStart.Start();
                // Where the failed command was the one to create the pact, as with PaktAnlegen or
                // the script, there is none yet, and the deposit needs one.
                if (!neuStart.PaktExistiert()) neuStart.PaktNeu(KodiereDatum(2006, 3, 1));
                EXPECT_EQ(neuStart.BefehlEinzahlen("Nachher", "100").art,
                          TBefehlsErgebnis::TArt::Ausgefuehrt);
            }
        }
    }
    // Guards against an empty test: a kind of call that no command makes would give no cases and
    // pass unnoticed.
    for (auto [art, artName] : arten)
        EXPECT_GT(jeArt[art], 0) << artName;
    RecordProperty("Faelle", faelle);
    std::printf("%d Fehlerfälle geprüft\n", faelle);
}

} // namespace
} // namespace qvt::test
