// The month-end closing on its context alone, without a book: the pact and a booked month's
// cash file in a scratch folder, the stores opened by hand.
#include "closing/abschluss.h"
#include "fs/dateisystem.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace qvt::test {
namespace {

// Counts the calls instead of showing anything, so the test can check how often the closing
// reports. The overrides are private and are reached through TMeldungen.
class TZaehlendeMeldungen final : public TMeldungen {
public:
    int hinweise = 0, anzeigen = 0;

private:
    void Zeigen(const std::string&) override { ++hinweise; }
    void Auffrischen() override { ++anzeigen; }
};

// Either form of the next month's cash file: the store's, or the one a replay holds it in.
class AbschlussOhneBuch : public ::testing::TestWithParam<bool> {};

TEST_P(AbschlussOhneBuch,
       SchliesstDenMonatEroeffnetDenNaechstenUndRuecktDenBuchungsmonatByteFuerByte) {
    TTempVerzeichnis dir;
    // The stores below are opened by bare file names, so the scratch folder has to be the working
    // directory first. It is declared after dir and therefore ends before it.
    TArbeitsverzeichnis imDir{dir.Pfad()};
    // Used for the input and for the expected result alike: the closing must keep these lines as
    // they are and add ABGESCHLOSSEN behind them.
    const std::string kopf =
        "[Kopfdaten]\nKassendatei vom Monat 200603 eröffnet am=15.03.2006\nBeitrag=100\n"
        "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n";
    SchreibeDatei(dir / "A_Quorvantel.qvt",
                  AlsDatei("[aktuelle Daten]\nBuchungsmonat=200603\nBeitrag=100\n"
                           "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                           "SozVerhältnisregler=0,5\nSozialanteil=0,5\nSozWichtung=0,85\n\n"));
    SchreibeDatei(dir / "A_Kassendaten200603.qvt",
                  AlsDatei(kopf + "\n[Kasse]\nSumme=508\nEinzahlungen=400\nEigenanteile=0\n"
                                  "Auszahlungen=100\nEingangsbuchungen200603=4\n"
                                  "Ausgangsbuchungen200603=3\n\n"));
    TDateisystem fs{false};
    TTransaktion tx{fs};
    const TRegion region = TRegion::Deutsch();
    std::unique_ptr<TIniStore> pakt = OeffneZumSchreiben("A_Quorvantel.qvt", tx, region);
    std::unique_ptr<TKassenKonto> kasse =
        std::make_unique<TKassenIni>(OeffneZumSchreiben("A_Kassendaten200603.qvt", tx, region));
    const std::optional<TWertSchaden> startSchaden;
    std::string buchMonat = "200603";
    TZaehlendeMeldungen meldungen;
    // The context works on the variables of this test, not on copies: after the call buchMonat has
    // moved on and kasse holds another account. They must outlive the context. The flag at the end
    // picks the form of the next month's cash file.
    const TAbschlussKontext k{tx,        {pakt, kasse, startSchaden}, buchMonat, region,
                              meldungen, KodiereDatum(2006, 3, 15),   GetParam()};

    // The closing neither begins nor commits the transaction here; its caller does both.
    tx.Beginne();
    // The dates differ on purpose: 31.03. is the closing date, while the 15.03. in the context is
    // the day on which the next month's file is opened.
    Monatsabschluss(k, "200603", KodiereDatum(2006, 3, 31));
    EXPECT_EQ(buchMonat, "200604");
    ASSERT_NE(kasse, nullptr);
    EXPECT_EQ(kasse->Dateiname(), "A_Kassendaten200604.qvt");
    // The parameter decides what kasse now is: with false there is a store behind it, with true
    // there is none and Store() gives null.
    EXPECT_EQ(kasse->Store() == nullptr, GetParam());
    kasse.reset(); // the next month's own form is written as it is let go
    // Has to come after kasse is let go, so that the 200604 file is written within the transaction
    // in the replay's form too.
    tx.Festschreiben();

    EXPECT_EQ(LiesDatei(dir / "A_Anwaltshonorare200603.qvt"),
              AlsDatei("[Honorarberechnung]\nBuchungsmonat=200603\nberechnet am=31.03.2006\n\n"
                       "[Honorare]\nHonorare aus Einbuchungen=2\nHonorare aus Ausbuchungen=6\n"
                       "Honorare gesamt=8\n\n"));
    EXPECT_EQ(LiesDatei(dir / "A_Kassendaten200603.qvt"),
              AlsDatei(kopf + "ABGESCHLOSSEN=31.03.2006\n\n[Kasse]\nSumme=500\n"
                              "Einzahlungen=400\nEigenanteile=0\nAuszahlungen=108\n"
                              "Eingangsbuchungen200603=4\nAusgangsbuchungen200603=3\n\n"
                              "[Honorarbuchung]\nDatum=31.03.2006\n"
                              "Honorare aus Einbuchungen=2\nHonorare aus Ausbuchungen=6\n"
                              "Honorare gesamt=8\n\n"));
    // One expected text serves both forms, so a replay must write exactly the bytes the store
    // would.
    EXPECT_EQ(LiesDatei(dir / "A_Kassendaten200604.qvt"),
              AlsDatei("[Kopfdaten]\nKassendatei vom Monat 200604 eröffnet am=15.03.2006\n"
                       "Beitrag=100\nHonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n\n"
                       "[Kasse]\nSumme=500\nEinzahlungen=0\nEigenanteile=0\nAuszahlungen=0\n"
                       "Eingangsbuchungen200604=0\nAusgangsbuchungen200604=0\n"
                       "SummeVormonat=500\n\n"));
    // The adapted share goes into the current data, and the archive keeps 0,5, the share the
    // closed month ran with.
    EXPECT_EQ(LiesDatei(dir / "A_Quorvantel.qvt"),
              AlsDatei("[aktuelle Daten]\nBuchungsmonat=200604\nBeitrag=100\n"
                       "HonorarEingangsbuchung=0,5\nHonorarAusgangsbuchung=2\n"
                       "SozVerhältnisregler=0,5\nSozialanteil=0,5418\nSozWichtung=0,85\n\n"
                       "[Monat200603]\nBeitrag=100\nHonorarEingangsbuchung=0,5\n"
                       "HonorarAusgangsbuchung=2\nSozVerhältnisregler=0,5\n"
                       "Sozialanteil=0,5\nSozWichtung=0,85\nEingangsbuchungen=4\n"
                       "Summe=500\n\n"));
    // The display once, when the next month's file is open; no notices.
    EXPECT_EQ(meldungen.anzeigen, 1);
    EXPECT_EQ(meldungen.hinweise, 0);
}

// The names become part of the test names, where googletest allows letters, digits and underscores
// but no blanks.
INSTANTIATE_TEST_SUITE_P(Formen, AbschlussOhneBuch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wiedergabe" : "Store"; });

} // namespace
} // namespace qvt::test
