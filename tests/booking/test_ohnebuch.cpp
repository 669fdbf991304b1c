// The bookings on their context alone, without a book: a pact, a cash file and partner files
// in a scratch folder, the stores opened by hand, a recording notice sink.
#include "booking/buchungen.h"
#include "fs/dateisystem.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

class TAufzeichnendeMeldungen final : public TMeldungen {
public:
    std::vector<std::string> hinweise;
    int anzeigen = 0;

private:
    void Zeigen(const std::string& text) override { hinweise.push_back(text); }
    void Auffrischen() override { ++anzeigen; }
};

const std::string KassenKopf =
    "[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\nBeitrag=100\n"
    "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n\n";

// A book folder of March 2006 with its month's cash file open, and the parts a booking
// reaches, as a book would hand them over.
struct TBuchungsOrdner {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir{dir.Pfad()};
    TDateisystem fs{false};
    TTransaktion tx{fs};
    const TRegion region = TRegion::Deutsch();
    std::unique_ptr<TIniStore> pakt;
    std::unique_ptr<TKassenKonto> kasse;
    std::optional<TWertSchaden> startSchaden;
    std::string buchMonat = "200603";
    TTeilhaberZugang teilhaber{tx, region};
    TTagText tag;
    TAufzeichnendeMeldungen meldungen;
    std::string ablehnung;
    const TBuchungsKontext k{
        {pakt, kasse, startSchaden}, teilhaber, buchMonat, region, tag, meldungen, ablehnung};

    TBuchungsOrdner() {
        SchreibeDatei(dir / "A_Quorvantel.qvt",
                      AlsDatei("[aktuelle Daten]\nBuchungsmonat=200603\nBeitrag=100\n"
                               "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                               "SozVerhältnisregler=0,5\nSozialanteil=0,5\nSozWichtung=0,85\n\n"));
        SchreibeDatei(dir / "A_Kassendaten200603.qvt",
                      AlsDatei(KassenKopf + "[Kasse]\nSumme=0\nEinzahlungen=0\nEigenanteile=0\n"
                                            "Auszahlungen=0\nEingangsbuchungen200603=0\n"
                                            "Ausgangsbuchungen200603=0\n\n"));
        pakt = OeffneZumSchreiben("A_Quorvantel.qvt", tx, region);
        kasse =
            std::make_unique<TKassenIni>(OeffneZumSchreiben("A_Kassendaten200603.qvt", tx, region));
    }
    std::string Datei(const std::string& name) const { return LiesDatei(dir / name); }
};

const std::string ElvornNachAuszahlung =
    "[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=100\nSummeEigen=40\nSummeAusz=80\nAnzahlEinz=1\n"
    "AnzahlAusz=1\n\n[Einzahlungen]\n200603_1=100\n\n[Eigenanteil]\n20.03.2006_1=40\n\n"
    "[Auszahlungen]\n20.03.2006_1=80\n\n";
const std::string KasseNachAuszahlung =
    KassenKopf +
    "[Kasse]\nSumme=60\nEinzahlungen=100\nEigenanteile=40\nAuszahlungen=80\n"
    "Eingangsbuchungen200603=1\nAusgangsbuchungen200603=1\nEingangsbuchungen15.03.2006=1\n"
    "Ausgangsbuchungen20.03.2006=1\n\n[TeilhaberEinzahlungen 15.03.2006]\nElvorn_1=100\n\n"
    "[TeilhaberEigenanteil 20.03.2006]\nElvorn_1=40\n\n"
    "[TeilhaberAuszahlungen 20.03.2006]\nElvorn_1=80\n\n";

TEST(BuchungOhneBuch, EinUndAuszahlungSchreibenBeideDateienUndAblehnungenGehenAnDieMeldungen) {
    TBuchungsOrdner o;
    o.tx.Beginne();
    TTeilhaberZiel ziel{"Elvorn", "Elvorn.qvt"};
    ASSERT_TRUE(
        TeilhaberEinzahlung(o.k, ziel, "200603", Currency{1000000}, KodiereDatum(2006, 3, 15)));
    ASSERT_TRUE(TeilhaberAuszahlung(o.k, ziel, Currency{800000}, KodiereDatum(2006, 3, 20)));
    // A second deposit in the month: refused with its notice, the reason kept, nothing booked.
    EXPECT_FALSE(
        TeilhaberEinzahlung(o.k, ziel, "200603", Currency{1000000}, KodiereDatum(2006, 3, 20)));
    const std::string Zweite =
        "Für diesen Tag / Monat existiert eine Buchung. Bitte die Korrektur benutzen";
    EXPECT_EQ(o.ablehnung, Zweite);
    EXPECT_EQ(o.meldungen.hinweise, std::vector<std::string>{Zweite});
    // Silenced, the sink keeps the notice back; the reason is kept all the same.
    o.meldungen.Stumm(true);
    o.ablehnung.clear();
    EXPECT_FALSE(TeilhaberEinzahlung(o.k, ziel, "200603", Currency{1}, KodiereDatum(2006, 3, 21)));
    EXPECT_EQ(o.ablehnung, Zweite);
    EXPECT_EQ(o.meldungen.hinweise.size(), 1u);
    o.tx.Festschreiben();
    EXPECT_EQ(o.Datei("Elvorn.qvt"), AlsDatei(ElvornNachAuszahlung));
    EXPECT_EQ(o.Datei("A_Kassendaten200603.qvt"), AlsDatei(KasseNachAuszahlung));
    // The display refreshed after each of the two cash sides booked; the preview reads the
    // pact's share regulator.
    EXPECT_EQ(o.meldungen.anzeigen, 2);
    EXPECT_EQ(Vorschau(o.k, "80"), (std::pair<std::string, std::string>{"40", "40"}));
    EXPECT_EQ(Vorschau(o.k, "achtzig"), (std::pair<std::string, std::string>{"---", "---"}));
}

// As a replay books: the partner access resolves the typed name to the file of any letter
// case, keeps its account open from line to line, and the files reach the disk as one commit
// gives them.
TEST(BuchungOhneBuch, DerTeilhaberzugangEinesLaufsHaeltDieDateiOffenUndBuchtDieselbenBytes) {
    TBuchungsOrdner o;
    SchreibeDatei(o.dir / "Elvorn.qvt",
                  AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=0\nSummeEigen=0\n"
                           "SummeAusz=0\nAnzahlEinz=0\nAnzahlAusz=0\n\n"));
    o.tx.Beginne();
    o.teilhaber.Wiedergabe(true);
    // As the replay reaches a line's partner: as it resolved before, else resolved now.
    auto ziel = [&](const std::string& name) {
        TTeilhaberZiel* bekannt = o.teilhaber.Bekannt(name);
        return bekannt ? bekannt : o.teilhaber.ZielAufloesen(name, o.meldungen, o.ablehnung);
    };
    TTeilhaberZiel* einzahlung = ziel("ELVORN");
    ASSERT_NE(einzahlung, nullptr);
    EXPECT_EQ(einzahlung->name, "Elvorn");
    ASSERT_TRUE(TeilhaberEinzahlung(o.k, *einzahlung, "200603", Currency{1000000},
                                    KodiereDatum(2006, 3, 15)));
    EXPECT_NE(einzahlung->konto, nullptr); // open until the replay's stores close
    TTeilhaberZiel* auszahlung = ziel("ELVORN");
    ASSERT_NE(auszahlung, nullptr);
    ASSERT_TRUE(TeilhaberAuszahlung(o.k, *auszahlung, Currency{800000}, KodiereDatum(2006, 3, 20)));
    // Once the replay has read the folder's names, a line that names the partner again finds
    // it as it resolved, without a lookup.
    TTeilhaberZiel* danach = ziel("ELVORN");
    ASSERT_NE(danach, nullptr);
    EXPECT_EQ(o.teilhaber.Bekannt("ELVORN"), danach);
    EXPECT_EQ(danach->name, "Elvorn");
    o.teilhaber.Schliessen();
    EXPECT_FALSE(o.teilhaber.Wiedergabe());
    o.tx.Festschreiben();
    EXPECT_EQ(o.Datei("Elvorn.qvt"), AlsDatei(ElvornNachAuszahlung));
    EXPECT_EQ(o.Datei("A_Kassendaten200603.qvt"), AlsDatei(KasseNachAuszahlung));
    EXPECT_TRUE(o.meldungen.hinweise.empty());
}

} // namespace
} // namespace qvt::test
