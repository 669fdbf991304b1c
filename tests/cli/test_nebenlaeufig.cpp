// Readers beside a writer: while one program commits command after command, every reading
// command, run thousands of times from several processes at once, shows a state the writer
// committed, warns of nothing and finds nothing to fault.
#include "cli/qvtlauf.h"
#include "geschichte.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qvt::test {
namespace {

// The reading commands, each with what it reads.
const std::vector<std::vector<std::string>> Leser = {
    {"status"}, {"verlauf"}, {"buchungen"}, {"konto", "Elvorn"}, {"journal"}, {"pruefen"},
};

// One month of commands: deposits, payouts, a deposit taken back and made again, the closing,
// which in every other month is taken back and made again too.
std::vector<std::vector<std::string>> Monat(int nr) {
    std::vector<std::vector<std::string>> b = {
        {"einzahlen", "Elvorn"},
        {"einzahlen", "Tamberlind"},
        {"auszahlen", "Elvorn", "12,5", "--ja"},
        {"einzahlen", "Yselde"},
        {"rueckgaengig", "--ja"},
        {"einzahlen", "Yselde"},
        {"auszahlen", "Tamberlind", "7", "--ja"},
        {"monat-abschliessen", "--ja"},
    };
    if (nr % 2 == 1) {
        b.push_back({"rueckgaengig", "--ja"});
        b.push_back({"monat-abschliessen", "--ja"});
    }
    return b;
}

std::string Schluessel(const std::vector<std::string>& befehl, const TLauf& l) {
    std::string k = std::to_string(l.status);
    for (const auto& a : befehl)
        k += " " + a;
    return k + "\n" + l.aus + "\x1f" + l.err;
}

TEST(LeserNebenSchreiber, TausendeLesungenSehenNurGeschriebeneStaende) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis dir;
    const std::string buch = dir.Pfad().string();
    auto qvt = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"-C", buch});
        return Qvt(a);
    };
    ASSERT_EQ(qvt({"pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(qvt({"einzahlen", "Elvorn"}).status, 0);

    // What each reader shows of every state the writer committed, taken by the writer itself
    // after each command, when no other program writes.
    std::mutex sperre;
    std::set<std::string> geschrieben;
    auto notiere = [&] {
        for (const auto& l : Leser) {
            const TLauf lauf = qvt(l);
            const std::lock_guard g(sperre);
            geschrieben.insert(Schluessel(l, lauf));
        }
    };
    notiere();
    // Month one's deposit for Elvorn is made.
    ASSERT_EQ(qvt({"monat-abschliessen", "--ja"}).status, 0);
    notiere();

    std::atomic<bool> fertig{false};
    struct TLesung {
        std::vector<std::string> befehl;
        TLauf lauf;
    };
    constexpr int Prozesse = 4;
    std::vector<std::vector<TLesung>> lesungen(Prozesse);
    std::vector<std::thread> leser;
    for (int p = 0; p < Prozesse; ++p)
        leser.emplace_back([&, p] {
            for (std::size_t i = p; !fertig; ++i) {
                const auto& befehl = Leser[i % Leser.size()];
                lesungen[p].push_back({befehl, qvt(befehl)});
            }
        });

    int befehle = 0, nichtAusgefuehrt = 0;
    for (int m = 0; m < 24; ++m)
        for (const auto& b : Monat(m)) {
            const TLauf l = qvt(b);
            ++befehle;
            if (l.status != 0) {
                ++nichtAusgefuehrt;
                ADD_FAILURE() << b[0] << ": " << l.err;
            }
            notiere();
        }
    fertig = true;
    for (auto& t : leser)
        t.join();

    int alle = 0, fehlgeschlagen = 0, warnungen = 0, befunde = 0, fremd = 0;
    std::map<std::string, int> jeBefehl;
    std::set<std::string> gesehen;
    for (const auto& liste : lesungen)
        for (const TLesung& l : liste) {
            ++alle;
            ++jeBefehl[l.befehl[0]];
            const bool pruefen = l.befehl[0] == "pruefen";
            if (l.lauf.status != 0) {
                ++fehlgeschlagen;
                if (pruefen) ++befunde;
                ADD_FAILURE() << l.befehl[0] << ": Status " << l.lauf.status << "\n"
                              << l.lauf.aus << l.lauf.err;
                continue;
            }
            if (!pruefen && !l.lauf.err.empty()) {
                ++warnungen;
                ADD_FAILURE() << l.befehl[0] << ": " << l.lauf.err;
            }
            if (!geschrieben.count(Schluessel(l.befehl, l.lauf))) {
                ++fremd;
                ADD_FAILURE() << l.befehl[0] << ": kein geschriebener Stand:\n"
                              << l.lauf.aus << l.lauf.err;
            }
            gesehen.insert(Schluessel(l.befehl, l.lauf));
        }
    std::printf("Lesungen: %d neben %d Befehlen (", alle, befehle);
    for (const auto& [b, n] : jeBefehl)
        std::printf("%s %d, ", b.c_str(), n);
    std::printf("verschiedene Ausgaben %zu); gescheitert %d, Warnungen %d, Befunde %d, "
                "kein geschriebener Stand %d\n",
                gesehen.size(), fehlgeschlagen, warnungen, befunde, fremd);
    EXPECT_EQ(nichtAusgefuehrt, 0);
    EXPECT_EQ(fehlgeschlagen + warnungen + fremd, 0);
    // The reads ran beside the commits, not only before or after them.
    EXPECT_GE(alle, 2000);
    EXPECT_GE(gesehen.size(), 100u);
}

// A replay holds the book for its whole run and leaves temporary files while it commits: they
// are its commit under way, not what a crash left, as long as it runs.
TEST(LeserNebenSchreiber, PruefenNebenEinerWiedergabeFindetNichts) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis ablage;
    const auto skript = ablage / "skript.txt";
    SchreibeDatei(skript, bench::ErzeugeGeschichte(20, 30).skript);
    constexpr int Runden = 8;
    std::vector<std::unique_ptr<TTempVerzeichnis>> buecher;
    for (int i = 0; i < Runden; ++i)
        buecher.push_back(std::make_unique<TTempVerzeichnis>());
    std::atomic<int> runde{0};
    std::atomic<bool> fertig{false};
    std::mutex sperre;
    std::vector<TLauf> fehlschlaege;
    std::atomic<int> lesungen{0};
    std::vector<std::thread> leser;
    for (int p = 0; p < 3; ++p)
        leser.emplace_back([&, p] {
            for (int i = p; !fertig; ++i) {
                const std::string buch = buecher[runde]->Pfad().string();
                const TLauf l = Qvt({"-C", buch, i % 2 ? "status" : "pruefen"});
                ++lesungen;
                // Before the replay's one commit the book has no pact yet.
                const bool still = i % 2 ? l.err.empty() || l.err.rfind("Kein Pakt in ", 0) == 0
                                         : l.err.find(" 0 Befunde\n") != l.err.npos;
                if (l.status != 0 || !still) {
                    const std::lock_guard g(sperre);
                    fehlschlaege.push_back(l);
                }
            }
        });
    for (int i = 0; i < Runden; ++i) {
        runde = i;
        const TLauf l = Qvt({"-C", buecher[i]->Pfad().string(), "autobuchen", skript.string()});
        EXPECT_EQ(l.status, 0) << l.err;
    }
    fertig = true;
    for (auto& t : leser)
        t.join();
    std::printf("Lesungen neben %d Wiedergaben: %d, gescheitert oder mit Befund: %zu\n", Runden,
                lesungen.load(), fehlschlaege.size());
    for (const TLauf& l : fehlschlaege)
        ADD_FAILURE() << "Status " << l.status << "\n" << l.aus << l.err;
}

} // namespace
} // namespace qvt::test
