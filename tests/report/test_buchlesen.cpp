// The reader of the whole book and the book check, on replayed histories: every month's
// figures against the data files, gaps and warnings for hand-damaged values, and each damage
// of the check's table found.
#include "geschichte.h"
#include "report/buchlesen.h"
#include "report/pruefen.h"
#include "store/ini.h"
#include "store/monate.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Replays a script kept outside the book, so that the book's folder holds only its files.
void Nachspielen(TTestBuch& tb, const std::string& skript) {
    // One folder serves all calls, and each call overwrites the script of the one before. Inside
    // the book's folder the script would show up in the file snapshots and in the check's remarks
    // on files that don't belong to the book.
    static TTempVerzeichnis ablage;
    const fs::path datei = ablage / "skript.txt";
    SchreibeDatei(datei, skript);
    tb.buch.Start();
    TAutobuchenBilanz bilanz;
    // A failed ASSERT leaves only this helper; the calling test runs on with the book as it is
    // then.
    ASSERT_EQ(tb.buch.BefehlAutobuchen(datei.string(), &bilanz).art,
              TBefehlsErgebnis::TArt::Ausgefuehrt);
}

// The pointer leads into st.monate and is valid only as long as st lives unchanged. An unknown
// month gives null.
const TMonatsZahlen* Monat(const TBuchStand& st, const std::string& m) {
    for (const auto& z : st.monate)
        if (z.monat == m) return &z;
    return nullptr;
}

// The book's files as they are, for putting them back as a taking back does.
std::map<std::string, std::string> Dateien(const fs::path& dir) {
    std::map<std::string, std::string> d;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) d[e.path().filename().string()] = LiesDatei(e.path());
    return d;
}

void Zuruecklegen(const fs::path& dir, const std::map<std::string, std::string>& vorher) {
    // Files that came into being since the snapshot go first, then the old bytes are written back.
    // Without the removal, files made by the closing would outlive its taking back.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && !vorher.count(e.path().filename().string()))
            fs::remove(e.path());
    for (const auto& [name, bytes] : vorher)
        SchreibeDatei(dir / name, bytes);
}

// A ten-year history of 20 partners, with a month without deposits (May 1999) and, at its end,
// a closing of January 2006 taken back and made again after one more deposit.
class ZehnJahre : public ::testing::Test {
protected:
    // Runs once for the suite because the replay is long; the tests share buch_ and stand_ and
    // must leave both unchanged.
    static void SetUpTestSuite() {
        buch_ = std::make_unique<TTestBuch>();
        const auto g = bench::ErzeugeGeschichte(10, 20);
        std::string skript, zeile;
        bool imMai1999 = false;
        for (char c : g.skript) {
            zeile += c;
            if (c != '\n') continue;
            // In "Datum,14.05.1999" the month starts at position 9, after the six characters of
            // "Datum," and the three of the day, so seven characters give "05.1999". The flag
            // holds until the next date line.
            if (zeile.rfind("Datum,", 0) == 0) imMai1999 = zeile.substr(9, 7) == "05.1999";
            // Lines are copied once their line break is seen, so the script has to end with one or
            // its last line is lost.
            if (!(imMai1999 && zeile.rfind("Einzahlg,", 0) == 0)) skript += zeile;
            zeile.clear();
        }
        Nachspielen(*buch_, skript);
        TTestBuch& tb = *buch_;
        // Taken before the first closing, so putting it back undoes everything that closing wrote.
        const auto vorher = Dateien(tb.dir.Pfad());
        tb.ui.heute = KodiereDatum(2006, 1, 20);
        tb.ui.antworten.push_back(true);
        ASSERT_EQ(tb.buch.BefehlMonatAbschliessen().art, TBefehlsErgebnis::TArt::Ausgefuehrt);
        Zuruecklegen(tb.dir.Pfad(), vorher);
        // The book object has just closed the month whose old files now lie on disk again; it has
        // to start anew from them before the deposit is booked.
        tb.buch.Start();
        tb.ui.heute = KodiereDatum(2006, 1, 31);
        ASSERT_EQ(tb.buch.BefehlEinzahlen("Teilhaber01", "100").art,
                  TBefehlsErgebnis::TArt::Ausgefuehrt);
        tb.ui.antworten.push_back(true);
        ASSERT_EQ(tb.buch.BefehlMonatAbschliessen().art, TBefehlsErgebnis::TArt::Ausgefuehrt);
        // Read after the second closing, so the shared state shows the book as it finally stands.
        stand_ = std::make_unique<TBuchStand>(LiesBuch(tb.dir.Pfad().string(), TRegion::Deutsch()));
    }
    static void TearDownTestSuite() {
        stand_.reset();
        buch_.reset();
    }
    static std::unique_ptr<TTestBuch> buch_;
    static std::unique_ptr<TBuchStand> stand_;
};
std::unique_ptr<TTestBuch> ZehnJahre::buch_;
std::unique_ptr<TBuchStand> ZehnJahre::stand_;

std::optional<Currency> AlsBetrag(const TIniStore& s, const char* sek, const std::string& key) {
    // An absent key gives nothing rather than 0 or Fehlwert, so it equals a figure the reader left
    // empty, such as the carry-over of the very first month.
    if (!s.ValueExists(sek, key)) return std::nullopt;
    return RealZuCurrency(s.ReadFloat(sek, key, Fehlwert));
}

TEST_F(ZehnJahre, DieZahlenJedesMonatsGleichenDenenDerDatendateien) {
    const TBuchStand& st = *stand_;
    TTestBuch& tb = *buch_;
    const TRegion r = TRegion::Deutsch();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list. The same holds for the findings streamed in the tests below.
    EXPECT_TRUE(st.warnungen.empty()) << WarnungText(st.warnungen.front());
    // Ten years from 199601 to 200512 make 120 months, the repeated closing adds January 2006, and
    // the month it opened is the last.
    ASSERT_EQ(st.monate.size(), 122u); // 121 closed months and the open February 2006
    TIniStore pakt(PaktDateiName, tb.hand, r);
    for (std::size_t i = 0; i < st.monate.size(); ++i) {
        const TMonatsZahlen& m = st.monate[i];
        SCOPED_TRACE(m.monat);
        TIniStore k(KassenDateiName(m.monat), tb.hand, r);
        EXPECT_EQ(m.offen, i + 1 == st.monate.size());
        EXPECT_EQ(m.einzahlungen, AlsBetrag(k, "Kasse", "Einzahlungen"));
        // Should the key be missing, the default Fehlwert comes back, which an empty optional does
        // not equal, so both counts have to be in the file.
        EXPECT_EQ(m.einAnzahl, k.ReadInteger("Kasse", "Eingangsbuchungen" + m.monat, Fehlwert));
        EXPECT_EQ(m.ausAnzahl, k.ReadInteger("Kasse", "Ausgangsbuchungen" + m.monat, Fehlwert));
        EXPECT_EQ(m.eigenanteile, AlsBetrag(k, "Kasse", "Eigenanteile"));
        EXPECT_EQ(m.kasse, AlsBetrag(k, "Kasse", "Summe"));
        EXPECT_EQ(m.uebertrag, AlsBetrag(k, "Kasse", "SummeVormonat"));
        const auto gesamt = AlsBetrag(k, "Kasse", "Auszahlungen");
        // The open month has no fees to take out yet, so its payouts are the file's total, and its
        // share still stands in the current data instead of an archive section.
        if (m.offen) {
            EXPECT_EQ(m.auszahlungen, gesamt);
            EXPECT_EQ(m.anteil, pakt.ReadFloat("aktuelle Daten", "Sozialanteil", Fehlwert));
            continue;
        }
        TIniStore h(HonorarDateiName(m.monat), tb.hand, r);
        const auto honorare = AlsBetrag(h, "Honorare", "Honorare gesamt");
        ASSERT_TRUE(honorare && gesamt);
        EXPECT_EQ(m.honorare, honorare);
        // The cash file's total includes the fees, while the reader reports payouts without them.
        // Subtracting the raw integers keeps the comparison exact.
        EXPECT_EQ(m.auszahlungen, Currency{gesamt->raw - honorare->raw});
        EXPECT_EQ(m.anteil, pakt.ReadFloat("Monat" + m.monat, "Sozialanteil", Fehlwert));
        const std::string f = FolgeMonat(m.monat);
        // The share after a month is the one the next month works with. For 200601 the next month
        // is still open and has no section, so the value comes from the current data.
        EXPECT_EQ(m.anteilDanach, pakt.SectionExists("Monat" + f)
                                      ? pakt.ReadFloat("Monat" + f, "Sozialanteil", Fehlwert)
                                      : pakt.ReadFloat("aktuelle Daten", "Sozialanteil", Fehlwert));
    }
}

TEST_F(ZehnJahre, GewaehlteMonate) {
    const TBuchStand& st = *stand_;
    struct TFall {
        const char* monat;
        const char* was;
        // A plain function pointer, so the checks cannot capture anything and receive the book's
        // state as an argument.
        void (*pruefe)(const TBuchStand&, const TMonatsZahlen&);
    };
    const TFall faelle[] = {
        {"199601", "the first month: nothing carried in, the start share",
         [](const TBuchStand&, const TMonatsZahlen& m) {
             EXPECT_FALSE(m.uebertrag);
             EXPECT_EQ(m.anteil, 0.5);
             EXPECT_EQ(m.einAnzahl, 20);
             // Currency counts ten-thousandths: 2000,00 from the 20 deposits is a raw value of
             // 20,000,000.
             EXPECT_EQ(m.einzahlungen, Currency{2000 * 10000LL});
         }},
        {"199905", "a month without deposits: target 0, the share falls 15 % of the way",
         [](const TBuchStand&, const TMonatsZahlen& m) {
             EXPECT_EQ(m.einzahlungen, Currency{0});
             EXPECT_EQ(m.einAnzahl, 0);
             EXPECT_EQ(m.ziel, 0.0);
             ASSERT_TRUE(m.anteil && m.anteilDanach);
             // With a target of 0 the new share is old + 0.15 * (0 - old), or 0.85 * old; 0.5
             // would become 0.425. The tolerance lies just above 0.00005, the largest error of a
             // share rounded to four decimals.
             EXPECT_NEAR(*m.anteilDanach, 0.85 * *m.anteil, 0.00006);
         }},
        {"199701", "December into January: January carries December's closing balance",
         [](const TBuchStand& st, const TMonatsZahlen& m) {
             const TMonatsZahlen* dez = Monat(st, "199612");
             ASSERT_TRUE(dez && dez->kasse);
             EXPECT_EQ(m.uebertrag, dez->kasse);
             // Ties the two months together: the share December leaves behind is the one January
             // starts with.
             EXPECT_EQ(m.anteil, dez->anteilDanach);
         }},
        {"200601", "a closing taken back and made again: only what stands counts",
         [](const TBuchStand& st, const TMonatsZahlen& m) {
             EXPECT_FALSE(m.offen);
             // Only the deposit made after the restore counts.
             EXPECT_EQ(m.einAnzahl, 1);
             EXPECT_EQ(m.ausAnzahl, 0);
             EXPECT_EQ(m.honorare, Currency{5000}); // one deposit at 0,5
             int buchungen = 0;
             for (const auto& b : st.buchungen)
                 if (b.monat == "200601") {
                     ++buchungen;
                     EXPECT_EQ(b.teilhaber, "Teilhaber01");
                     EXPECT_EQ(b.datum, KodiereDatum(2006, 1, 31));
                 }
             // A booking left over from the first closing, or read twice, would raise this number.
             EXPECT_EQ(buchungen, 1);
         }},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(std::string(f.monat) + ": " + f.was);
        const TMonatsZahlen* m = Monat(st, f.monat);
        ASSERT_TRUE(m);
        f.pruefe(st, *m);
    }
}

TEST_F(ZehnJahre, EineAbgespielteGeschichteIstStimmig) {
    // Covers the closing taken back and repeated as well, which must leave no trace the check
    // would object to.
    const auto befunde = PruefeBuch(*stand_, TRegion::Deutsch());
    EXPECT_TRUE(befunde.empty()) << BefundText(befunde.front());
}

// The small fixture book of the golden outputs.
std::string FixturSkript() {
    return LiesDatei(Testdaten("verlauf/skript.txt"));
}

// Changes or removes one line of a data file (schluessel empty: the whole section), as a hand
// edit would; the rest of the file keeps its bytes.
void Beschaedige(const fs::path& datei, const std::string& sektion, const std::string& schluessel,
                 const std::optional<std::string>& wert) {
    const std::string alt = LiesDatei(datei);
    std::string neu, aktuell;
    std::size_t pos = 0;
    while (pos < alt.size()) {
        std::size_t ende = alt.find("\r\n", pos);
        // The line keeps its CRLF, so lines that are not touched are copied byte for byte; the
        // last one may lack it.
        ende = ende == std::string::npos ? alt.size() : ende + 2;
        const std::string zeile = alt.substr(pos, ende - pos);
        pos = ende;
        // "[Kasse]" has its bracket at position 6, so substr(1, 5) yields Kasse. The header line
        // already counts as part of its section and disappears with it when the whole section is
        // removed.
        if (zeile.size() > 2 && zeile[0] == '[') aktuell = zeile.substr(1, zeile.find(']') - 1);
        if (aktuell == sektion) {
            if (schluessel.empty()) continue;
            // The equals sign is part of the comparison, so "Summe" does not also hit
            // "SummeVormonat".
            if (zeile.rfind(schluessel + "=", 0) == 0) {
                // An empty optional drops the line, while an empty string writes the key with
                // nothing after the equals sign.
                if (wert) neu += schluessel + "=" + *wert + "\r\n";
                continue;
            }
        }
        neu += zeile;
    }
    // Catches a mistyped section or key, which would otherwise leave the book whole and make the
    // case test nothing.
    ASSERT_NE(neu, alt) << datei << " [" << sektion << "] " << schluessel;
    SchreibeDatei(datei, neu);
}

// The arguments of one Beschaedige call, so that a table row can describe its damage.
struct TSchaden {
    const char* datei;
    const char* sektion;
    const char* schluessel;
    std::optional<std::string> wert; // nothing: the line is removed
};

TEST(Verlaufsleser, VonHandBeschaedigteWerteSindLueckenDieWarnungenNennen) {
    struct TFall {
        TSchaden schaden;
        const char* warnung;
        bool (*luecke)(const TBuchStand&);
    };
    // The rows take different ways to a gap: text, a missing line, a word for a count, the
    // sentinel itself, a number too large for Currency, and an empty value. Each must end as one
    // warning and an empty figure, not as a number that looks real.
    const TFall faelle[] = {
        {{"A_Kassendaten200612.qvt", "Kasse", "Summe", "abc"},
         "A_Kassendaten200612.qvt [Kasse] Summe: „abc“ ist keine Zahl",
         [](const TBuchStand& st) { return !Monat(st, "200612")->kasse; }},
        {{"A_Kassendaten200612.qvt", "Kasse", "Einzahlungen", std::nullopt},
         "A_Kassendaten200612.qvt [Kasse] Einzahlungen: fehlt",
         [](const TBuchStand& st) { return !Monat(st, "200612")->einzahlungen; }},
        {{"A_Kassendaten200612.qvt", "Kasse", "Eingangsbuchungen200612", "zwei"},
         "A_Kassendaten200612.qvt [Kasse] Eingangsbuchungen200612: „zwei“ ist keine ganze Zahl",
         [](const TBuchStand& st) { return !Monat(st, "200612")->einAnzahl; }},
        {{"A_Kassendaten200612.qvt", "Kasse", "Auszahlungen", "-2147483648"},
         "A_Kassendaten200612.qvt [Kasse] Auszahlungen: enthält den Fehlwert -2147483648",
         [](const TBuchStand& st) { return !Monat(st, "200612")->auszahlungen; }},
        {{"A_Kassendaten200612.qvt", "Kasse", "Eigenanteile", "1E300"},
         "A_Kassendaten200612.qvt [Kasse] Eigenanteile: „1E300“ liegt außerhalb des "
         "Währungsbereichs",
         [](const TBuchStand& st) { return !Monat(st, "200612")->eigenanteile; }},
        {{"A_Quorvantel.qvt", "Monat200612", "Sozialanteil", std::nullopt},
         "A_Quorvantel.qvt [Monat200612] Sozialanteil: fehlt",
         [](const TBuchStand& st) {
             // One missing line opens two gaps, because November's share afterwards is read from
             // December's section.
             return !Monat(st, "200612")->anteil && !Monat(st, "200611")->anteilDanach;
         }},
        {{"A_Anwaltshonorare200612.qvt", "Honorare", "Honorare gesamt", ""},
         "A_Anwaltshonorare200612.qvt [Honorare] Honorare gesamt: „“ ist keine Zahl",
         [](const TBuchStand& st) {
             // Payouts are the total less the fees, so without the fees they cannot be given
             // either.
             return !Monat(st, "200612")->honorare && !Monat(st, "200612")->auszahlungen;
         }},
        {{"A_Kassendaten200612.qvt", "TeilhaberAuszahlungen 20.12.2006", "Yselde_1", "x"},
         "A_Kassendaten200612.qvt [TeilhaberAuszahlungen 20.12.2006] Yselde_1: „x“ ist keine "
         "Zahl",
         [](const TBuchStand& st) {
             // The damaged payout loses its amount and with it the social part, while the own
             // share, kept in a section of its own, survives.
             for (const auto& b : st.buchungen)
                 if (b.tag == "20.12.2006" && !b.betrag) return !b.sozial && b.eigen.has_value();
             return false;
         }},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.warnung);
        // A fresh book for each row, so that damages don't add up and exactly one warning can be
        // demanded.
        TTestBuch tb;
        Nachspielen(tb, FixturSkript());
        Beschaedige(tb.dir / f.schaden.datei, f.schaden.sektion, f.schaden.schluessel,
                    f.schaden.wert);
        const TBuchStand st = LiesBuch(tb.dir.Pfad().string(), TRegion::Deutsch());
        ASSERT_EQ(st.warnungen.size(), 1u);
        EXPECT_EQ(WarnungText(st.warnungen[0]), f.warnung);
        EXPECT_TRUE(f.luecke(st));
        // The other months keep their figures, and no figure is the sentinel.
        EXPECT_EQ(Monat(st, "200611")->kasse, Currency{2680800});
        // The sentinel turned into Currency is -2147483648 * 10000, which needs 64 bits, hence the
        // LL. A gap has to be empty and must not carry this value as an amount.
        for (const auto& m : st.monate)
            for (const auto& v :
                 {m.einzahlungen, m.auszahlungen, m.eigenanteile, m.honorare, m.kasse, m.uebertrag})
                EXPECT_TRUE(!v || v->raw != Fehlwert * 10000LL) << m.monat;
    }
}

TEST(Buchpruefung, JederVonHandGemachteSchadenWirdGefunden) {
    TTestBuch heil;
    Nachspielen(heil, FixturSkript());
    // The undamaged book must yield neither findings nor remarks; otherwise a row below could pass
    // on a finding the fixture has by itself.
    const auto keine =
        PruefeBuch(LiesBuch(heil.dir.Pfad().string(), TRegion::Deutsch()), TRegion::Deutsch());
    EXPECT_TRUE(keine.empty()) << BefundText(keine.front());
    EXPECT_TRUE(BuchHinweise(LiesBuch(heil.dir.Pfad().string(), TRegion::Deutsch())).empty());

    // Each row sets exactly one of the three: a damaged value, an added file or a removed one.
    struct TFall {
        std::optional<TSchaden> schaden;
        const char* neueDatei;     // a file put beside the book's
        const char* fehlendeDatei; // a file of the book removed
        const char* befund;
        bool hinweis = false; // a remark that leaves the book without findings
    };
    // The expected side is worked out from the entries that remain, and the found side is the
    // stored total. Setting Elvorn's sum to 200 gives "erwartet 300,00, gefunden 200,00"; removing
    // a deposit of 100 instead leaves the sum at 300 and lowers the expectation to 200. For fees
    // the cash file is the reference, so changing it from 4 to 3 produces a finding that names the
    // fee file.
    const TFall faelle[] = {
        {TSchaden{"Elvorn.qvt", "Kopfdaten", "SummeEinz", "200"}, nullptr, nullptr,
         "Elvorn.qvt [Kopfdaten] SummeEinz: erwartet 300,00, gefunden 200,00"},
        {TSchaden{"Elvorn.qvt", "Einzahlungen", "200612_1", std::nullopt}, nullptr, nullptr,
         "Elvorn.qvt [Kopfdaten] SummeEinz: erwartet 200,00, gefunden 300,00"},
        {TSchaden{"A_Kassendaten200611.qvt", "Kasse", "Einzahlungen", "250"}, nullptr, nullptr,
         "A_Kassendaten200611.qvt [Kasse] Einzahlungen: erwartet 300,00, gefunden 250,00"},
        {TSchaden{"A_Kassendaten200611.qvt", "Kasse", "Eingangsbuchungen200611", "4"}, nullptr,
         nullptr,
         "A_Kassendaten200611.qvt [Kasse] Eingangsbuchungen200611: erwartet 3, gefunden 4"},
        // Lowered alone, not with the totals and fees as the opening of a closed month does.
        {TSchaden{"A_Kassendaten200611.qvt", "Kasse", "Eingangsbuchungen200611", "2"}, nullptr,
         nullptr,
         "A_Kassendaten200611.qvt [Kasse] Eingangsbuchungen200611: erwartet 3, gefunden 2"},
        {TSchaden{"A_Kassendaten200612.qvt", "Honorarbuchung", "Honorare aus Ausbuchungen", "3"},
         nullptr, nullptr,
         "A_Anwaltshonorare200612.qvt [Honorare] Honorare aus Ausbuchungen: erwartet 3,00, "
         "gefunden 4,00 (wie in der Kassendatei)"},
        {TSchaden{"A_Kassendaten200611.qvt", "Kasse", "Ausgangsbuchungen14.11.2006", "1"}, nullptr,
         nullptr,
         "A_Kassendaten200611.qvt [Kasse] Ausgangsbuchungen14.11.2006: erwartet 2, gefunden 1"},
        {TSchaden{"A_Kassendaten200612.qvt", "Kasse", "SummeVormonat", "1"}, nullptr, nullptr,
         "A_Kassendaten200612.qvt [Kasse] SummeVormonat: erwartet 268,08, gefunden 1,00 (Kasse am "
         "Ende von 200611)"},
        // Only a month a pact began in lacks it; after a closed month it is damage.
        {TSchaden{"A_Kassendaten200612.qvt", "Kasse", "SummeVormonat", std::nullopt}, nullptr,
         nullptr,
         "A_Kassendaten200612.qvt [Kasse] SummeVormonat: erwartet 268,08, gefunden – (fehlt)"},
        {TSchaden{"A_Quorvantel.qvt", "Monat200612", "", std::nullopt}, nullptr, nullptr,
         "A_Quorvantel.qvt [Monat200612]: der Archivabschnitt des Monats fehlt"},
        {TSchaden{"A_Anwaltshonorare200611.qvt", "Honorare", "Honorare gesamt", "9"}, nullptr,
         nullptr,
         "A_Anwaltshonorare200611.qvt [Honorare] Honorare gesamt: erwartet 5,50, gefunden 9,00 "
         "(wie "
         "in der Kassendatei)"},
        {TSchaden{"A_Kassendaten200612.qvt", "TeilhaberEigenanteil 20.12.2006", "Yselde_2",
                  std::nullopt},
         nullptr, nullptr,
         "A_Kassendaten200612.qvt [TeilhaberEigenanteil 20.12.2006] Yselde_2: fehlt zur Auszahlung "
         "unter demselben Schlüssel"},
        {std::nullopt, ".A_Quorvantel.qvt.tmp-AbC123", nullptr,
         ".A_Quorvantel.qvt.tmp-AbC123: übrig gebliebene temporäre Datei"},
        {std::nullopt, "notizen.txt", nullptr, "notizen.txt: gehört nicht zum Buch", true},
        {std::nullopt, nullptr, "A_Kassendaten200701.qvt",
         "A_Kassendaten200701.qvt: die Kassendatei fehlt"},
        {std::nullopt, nullptr, "Ruun.qvt",
         "Ruun.qvt: fehlt; die Kassendatei A_Kassendaten200611.qvt bucht für diesen Teilhaber"},
    };
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.befund);
        TTestBuch tb;
        Nachspielen(tb, FixturSkript());
        if (f.schaden)
            Beschaedige(tb.dir / f.schaden->datei, f.schaden->sektion, f.schaden->schluessel,
                        f.schaden->wert);
        if (f.neueDatei) SchreibeDatei(tb.dir / f.neueDatei, "x");
        if (f.fehlendeDatei) fs::remove(tb.dir / f.fehlendeDatei);
        // Taken after the damage, so the comparison at the end sees just what reading and checking
        // did.
        const auto vorher = Dateien(tb.dir.Pfad());
        const TBuchStand st = LiesBuch(tb.dir.Pfad().string(), TRegion::Deutsch());
        const auto befunde = PruefeBuch(st, TRegion::Deutsch());
        // A remark must not turn up among the findings too, as it leaves the book in order.
        if (f.hinweis) {
            EXPECT_TRUE(befunde.empty()) << BefundText(befunde.front());
        }
        // The wanted text has to be among the results but need not be alone, since one damage can
        // upset several sums. All texts are gathered so that a failure shows what was found
        // instead.
        std::string alle;
        bool gefunden = false;
        for (const auto& b : f.hinweis ? BuchHinweise(st) : befunde) {
            alle += BefundText(b) + "\n";
            gefunden = gefunden || BefundText(b) == f.befund;
        }
        EXPECT_TRUE(gefunden) << alle;
        EXPECT_EQ(Dateien(tb.dir.Pfad()), vorher); // the check writes nothing
    }
}

} // namespace
} // namespace qvt::test
