// A value that does not read (a text that is not a number, a missing key, a cut file) stops
// every command that would compute with it, before anything is written; the book still opens
// and can be read.
#include "report/buchlesen.h"
#include "store/wertschaden.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

const std::string Pakt = "A_Quorvantel.qvt";
const std::string Kasse = "A_Kassendaten200603.qvt";

// The file's bytes with the line of key in section replaced by key=text, or dropped.
std::string MitWert(const std::string& bytes, const std::string& sektion,
                    const std::string& schluessel, const std::optional<std::string>& text) {
    std::istringstream ein(bytes);
    std::string zeile, aus, jetzt;
    bool ersetzt = false;
    while (std::getline(ein, zeile)) {
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        if (zeile.size() > 1 && zeile.front() == '[') jetzt = zeile.substr(1, zeile.size() - 2);
        if (jetzt == sektion && zeile.rfind(schluessel + "=", 0) == 0) {
            ersetzt = true;
            if (!text) continue;
            zeile = schluessel + "=" + *text;
        }
        aus += zeile + "\r\n";
    }
    EXPECT_TRUE(ersetzt) << sektion << " " << schluessel;
    return aus;
}

enum class TBefehl { Einzahlen, Auszahlen, Abschliessen };

void Fuehre(TTestBuch& t, TBefehl b) {
    t.ui.antworten = {true};
    switch (b) {
    case TBefehl::Einzahlen:
        t.buch.BefehlEinzahlen("Ruun", "100");
        break;
    case TBefehl::Auszahlen:
        t.buch.BefehlAuszahlen("Elvorn", "10");
        break;
    case TBefehl::Abschliessen:
        t.buch.BefehlMonatAbschliessen();
        break;
    }
}

// A pact of March 2006 with a deposit and a withdrawal of Elvorn, and Ruun's file as a first
// deposit makes it, with nothing booked yet.
void Buch(TTestBuch& t) {
    t.MitPakt();
    t.buch.BefehlEinzahlen("Elvorn", "100");
    t.ui.antworten = {true};
    t.buch.BefehlAuszahlen("Elvorn", "10");
    SchreibeDatei(t.dir / "Ruun.qvt",
                  AlsDatei("[Kopfdaten]\nTeilhaber=Ruun\nSummeEinz=0\nSummeEigen=0\nSummeAusz=0\n"
                           "AnzahlEinz=0\nAnzahlAusz=0\n\n"));
}

struct TFall {
    const char* name;
    std::string datei, sektion, schluessel;
    std::optional<std::string> text; // empty: the line is dropped
    std::vector<TBefehl> befehle;    // each refuses
    std::string meldung;             // what the error says of it
    bool beimStart = true;           // named by the start's notice (day counters are not)
};

const std::vector<TFall>& Faelle() {
    using B = TBefehl;
    static const std::vector<TFall> faelle = {
        {"SummeKeineZahl",
         Kasse,
         "Kasse",
         "Summe",
         "77,2x5",
         {B::Einzahlen, B::Auszahlen, B::Abschliessen},
         "Der Wert \"77,2x5\" von \"Summe\" in \"" + Kasse + "\" [Kasse] ist keine Zahl"},
        {"EinzahlungenFehlen",
         Kasse,
         "Kasse",
         "Einzahlungen",
         std::nullopt,
         {B::Einzahlen, B::Abschliessen},
         "Der Wert \"Einzahlungen\" fehlt in \"" + Kasse + "\" [Kasse]"},
        {"AuszahlungenKeineZahl",
         Kasse,
         "Kasse",
         "Auszahlungen",
         "12.5",
         {B::Auszahlen, B::Abschliessen},
         "Der Wert \"12.5\" von \"Auszahlungen\" in \"" + Kasse + "\" [Kasse] ist keine Zahl"},
        {"EigenanteileLeer",
         Kasse,
         "Kasse",
         "Eigenanteile",
         "",
         {B::Auszahlen},
         "Der Wert von \"Eigenanteile\" in \"" + Kasse + "\" [Kasse] ist leer"},
        {"MonatszaehlerKeineZahl",
         Kasse,
         "Kasse",
         "Eingangsbuchungen200603",
         "zwei",
         {B::Einzahlen, B::Abschliessen},
         "Der Wert \"zwei\" von \"Eingangsbuchungen200603\" in \"" + Kasse + "\" [Kasse] ist"},
        {"AusgangszaehlerKeineZahl",
         Kasse,
         "Kasse",
         "Ausgangsbuchungen200603",
         "1y",
         {B::Auszahlen, B::Abschliessen},
         "Der Wert \"1y\" von \"Ausgangsbuchungen200603\" in \"" + Kasse +
             "\" [Kasse] ist keine ganze Zahl"},
        {"TageszaehlerKeineZahl",
         Kasse,
         "Kasse",
         "Eingangsbuchungen15.03.2006",
         "?",
         {B::Einzahlen},
         "Der Wert \"?\" von \"Eingangsbuchungen15.03.2006\" in \"" + Kasse +
             "\" [Kasse] ist keine ganze Zahl",
         false},
        {"HonorarsatzFehlt",
         Kasse,
         "Kopfdaten",
         "HonorarEingangsbuchung",
         std::nullopt,
         {B::Abschliessen},
         "Der Wert \"HonorarEingangsbuchung\" fehlt in \"" + Kasse + "\" [Kopfdaten]"},
        {"SozialanteilKeineZahl",
         Pakt,
         "aktuelle Daten",
         "Sozialanteil",
         "0,5x",
         {B::Auszahlen, B::Abschliessen},
         "Der Wert \"0,5x\" von \"Sozialanteil\" in \"" + Pakt +
             "\" [aktuelle Daten] ist keine Zahl"},
        {"SozWichtungFehlt",
         Pakt,
         "aktuelle Daten",
         "SozWichtung",
         std::nullopt,
         {B::Abschliessen},
         "Der Wert \"SozWichtung\" fehlt in \"" + Pakt + "\" [aktuelle Daten]"},
        {"BeitragKeineZahl",
         Pakt,
         "aktuelle Daten",
         "Beitrag",
         "hundert",
         {B::Einzahlen, B::Abschliessen},
         "Der Wert \"hundert\" von \"Beitrag\" in \"" + Pakt +
             "\" [aktuelle Daten] ist keine Zahl"},
        {"SummeEinzKeineZahl",
         "Ruun.qvt",
         "Kopfdaten",
         "SummeEinz",
         "1OO",
         {B::Einzahlen},
         "Der Wert \"1OO\" von \"SummeEinz\" in \"Ruun.qvt\" [Kopfdaten] ist keine Zahl"},
        {"AnzahlEinzFehlt",
         "Ruun.qvt",
         "Kopfdaten",
         "AnzahlEinz",
         std::nullopt,
         {B::Einzahlen},
         "Der Wert \"AnzahlEinz\" fehlt in \"Ruun.qvt\" [Kopfdaten]"},
        {"SummeAuszKeineZahl",
         "Elvorn.qvt",
         "Kopfdaten",
         "SummeAusz",
         "10 EUR",
         {B::Auszahlen},
         "Der Wert \"10 EUR\" von \"SummeAusz\" in \"Elvorn.qvt\" [Kopfdaten] ist keine Zahl"},
        {"AnzahlAuszKeineZahl",
         "Elvorn.qvt",
         "Kopfdaten",
         "AnzahlAusz",
         "eins",
         {B::Auszahlen},
         "Der Wert \"eins\" von \"AnzahlAusz\" in \"Elvorn.qvt\" [Kopfdaten] ist keine ganze "
         "Zahl"},
    };
    return faelle;
}

std::string Name(TBefehl b) {
    return b == TBefehl::Einzahlen   ? "einzahlen"
           : b == TBefehl::Auszahlen ? "auszahlen"
                                     : "abschliessen";
}

// Each damaged value against each command that computes with it: the command refuses with an
// error naming file, section, key and text, nothing of the book changes, and the book still
// starts (without writing) and reads.
TEST(Beschaedigt, EinWertDerSichNichtLesenLaesstHaeltJedenSchreibendenBefehlAuf) {
    for (const TFall& f : Faelle()) {
        for (TBefehl b : f.befehle) {
            SCOPED_TRACE(std::string(f.name) + " " + Name(b));
            TTestBuch t;
            Buch(t);
            SchreibeDatei(t.dir / f.datei,
                          MitWert(t.Datei(f.datei), f.sektion, f.schluessel, f.text));
            const auto vorher = Bestand(t.dir.Pfad());
            ASSERT_NO_THROW(t.buch.Start());
            EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
            // The window's notice names what the start can see: the pact and the month.
            if (f.beimStart && (f.datei == Pakt || f.datei == Kasse)) {
                const auto hinweis = t.buch.SchadensHinweis();
                ASSERT_TRUE(hinweis);
                EXPECT_NE(hinweis->find(f.meldung), std::string::npos) << *hinweis;
            }
            std::string meldung;
            try {
                Fuehre(t, b);
            } catch (const TWertFehler& e) {
                meldung = e.what();
            }
            EXPECT_EQ(meldung.rfind(f.meldung, 0), 0u) << meldung;
            EXPECT_NE(meldung.find("\"qvt pruefen\""), std::string::npos) << meldung;
            EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
            // Reading goes on: the display as it reads, the whole book with its warnings.
            ASSERT_NO_THROW(t.buch.StartNurLesen());
            EXPECT_TRUE(t.ui.anzeigen.back().werte);
            EXPECT_NO_THROW(LiesBuch(t.dir.Pfad().string(), TRegion::Deutsch()));
            EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
        }
    }
}

// What the command says it did not do.
TEST(Beschaedigt, DieMeldungNenntDenBefehl) {
    const struct {
        TBefehl befehl;
        const char* vorhaben;
    } faelle[] = {{TBefehl::Einzahlen, "; die Buchung wurde nicht ausgeführt."},
                  {TBefehl::Auszahlen, "; die Buchung wurde nicht ausgeführt."},
                  {TBefehl::Abschliessen, "; der Monatsabschluss wurde nicht ausgeführt."}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(Name(f.befehl));
        TTestBuch t;
        Buch(t);
        SchreibeDatei(t.dir / Kasse, MitWert(t.Datei(Kasse), "Kasse", "Summe", "77,2x5"));
        t.buch.Start();
        try {
            Fuehre(t, f.befehl);
            ADD_FAILURE() << "kein Fehler";
        } catch (const TWertFehler& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Der Wert \"77,2x5\" von \"Summe\" in \"" + Kasse +
                          "\" [Kasse] ist keine Zahl" + f.vorhaben +
                          " \"qvt pruefen\" (im Fenster \"Buch prüfen …\") nennt, was im Buch "
                          "beschädigt ist.");
        }
    }
}

// The sentinel as a number is a value like any other, and keys that may be absent keep their
// meaning: a day without a counter, a first month without a carried-over balance.
TEST(Beschaedigt, MinusZweiMilliardenAlsZahlUndFehlenMitBedeutungSindKeinSchaden) {
    TTestBuch t;
    Buch(t);
    SchreibeDatei(t.dir / Kasse, MitWert(t.Datei(Kasse), "Kasse", "Summe", "-2147483648"));
    t.buch.Start();
    EXPECT_FALSE(t.buch.SchadensHinweis());
    t.ui.heute = KodiereDatum(2006, 3, 20); // a day without a counter
    EXPECT_EQ(t.buch.BefehlEinzahlen("Ruun", "100").art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    EXPECT_NE(t.Datei(Kasse).find("Summe=-2147483548\r\n"), std::string::npos);
    t.ui.antworten = {true};
    EXPECT_EQ(t.buch.BefehlMonatAbschliessen().art, TBefehlsErgebnis::TArt::Ausgefuehrt);
    EXPECT_EQ(t.Datei(Kasse).find("Kassengewinn"), std::string::npos);
}

// A cut pact file: the start opens no month (neither the pact's nor "A_Kassendaten.qvt"),
// writes nothing and names the damage once; the bookings refuse, reading goes on.
TEST(Beschaedigt, EineAbgeschnitteneDateiWirdNichtWeitergetragen) {
    const struct {
        const char* name;
        bool ohneKasse; // the month's cash file is gone too
        std::string meldung;
    } faelle[] = {
        {"PaktOhneMonat", false,
         "Der Wert \"Buchungsmonat\" fehlt in \"" + Pakt + "\" [aktuelle Daten]"},
        {"PaktOhneMonatUndKasse", true,
         "Der Wert \"Buchungsmonat\" fehlt in \"" + Pakt + "\" [aktuelle Daten]"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        Buch(t);
        std::string pakt = t.Datei(Pakt);
        pakt.resize(pakt.find("[aktuelle Daten]") + 20);
        SchreibeDatei(t.dir / Pakt, pakt);
        if (f.ohneKasse) std::filesystem::remove(t.dir / Kasse);
        const auto vorher = Bestand(t.dir.Pfad());
        ASSERT_NO_THROW(t.buch.Start());
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
        const auto hinweis = t.buch.SchadensHinweis();
        ASSERT_TRUE(hinweis);
        EXPECT_EQ(hinweis->rfind("Das Buch ist beschädigt: " + f.meldung, 0), 0u) << *hinweis;
        EXPECT_NE(hinweis->find("\"Beitrag\" fehlt"), std::string::npos) << *hinweis;
        for (TBefehl b : {TBefehl::Einzahlen, TBefehl::Auszahlen, TBefehl::Abschliessen}) {
            SCOPED_TRACE(Name(b));
            EXPECT_THROW(Fuehre(t, b), TWertFehler);
            EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
        }
        ASSERT_NO_THROW(t.buch.StartNurLesen());
        EXPECT_EQ(t.ui.anzeigen.back().werte->sozialanteil, "-2147483648");
    }
}

// Opening a month copies the pact's contribution and rates, and carries a closed month's
// balance: not when they do not read.
TEST(Beschaedigt, EinMonatWirdNichtMitEinemBeschaedigtenWertEroeffnet) {
    const struct {
        const char* name;
        std::string datei, sektion, schluessel, text;
    } faelle[] = {
        {"NeuerMonatBeitrag", Pakt, "aktuelle Daten", "Beitrag", "1oo"},
        {"NeuerMonatHonorar", Pakt, "aktuelle Daten", "HonorarAusgangsbuchung", "zwei"},
        {"AbgeschlossenerMonatSumme", Kasse, "Kasse", "Summe", "90;"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        TTestBuch t;
        Buch(t);
        if (f.datei == Kasse) {
            // A closed month the pact points at again, as a pact re-created in it does.
            t.ui.antworten = {true};
            t.buch.BefehlMonatAbschliessen();
            SchreibeDatei(t.dir / Pakt, MitWert(t.Datei(Pakt), "aktuelle Daten", "Buchungsmonat",
                                                std::string("200603")));
        } else {
            std::filesystem::remove(t.dir / Kasse);
        }
        SchreibeDatei(t.dir / f.datei, MitWert(t.Datei(f.datei), f.sektion, f.schluessel, f.text));
        const auto vorher = Bestand(t.dir.Pfad());
        ASSERT_NO_THROW(t.buch.Start());
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
        const auto hinweis = t.buch.SchadensHinweis();
        ASSERT_TRUE(hinweis);
        EXPECT_NE(hinweis->find("\"" + f.text + "\" von \"" + f.schluessel + "\""),
                  std::string::npos)
            << *hinweis;
        EXPECT_THROW(Fuehre(t, TBefehl::Einzahlen), TWertFehler);
        EXPECT_EQ(Bestand(t.dir.Pfad()), vorher);
    }
}

// A script replayed beside a partner file that does not read ends at the line that would book
// on it, as at any error: the lines before it are booked, the file stays as it was.
TEST(Beschaedigt, EinSkriptEndetAnDerZeileDieMitDemWertRechnenWuerde) {
    TTestBuch t;
    t.buch.Start();
    const std::string elvorn =
        AlsDatei("[Kopfdaten]\nTeilhaber=Elvorn\nSummeEinz=x\nSummeEigen=0\nSummeAusz=0\n"
                 "AnzahlEinz=0\nAnzahlAusz=0\n\n");
    SchreibeDatei(t.dir / "Elvorn.qvt", elvorn);
    SchreibeDatei(t.dir / "skript.txt",
                  "NeuPakt,01.03.2006\nEinzahlg,Ruun,100\nEinzahlg,Elvorn,100\n");
    try {
        t.buch.Autobuchen("skript.txt");
        ADD_FAILURE() << "kein Fehler";
    } catch (const TWertFehler& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Der Wert \"x\" von \"SummeEinz\" in \"Elvorn.qvt\" "
                                              "[Kopfdaten] ist keine Zahl",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(t.Datei("Elvorn.qvt"), elvorn);
    EXPECT_NE(t.Datei("Ruun.qvt").find("SummeEinz=100\r\n"), std::string::npos);
    EXPECT_NE(t.Datei(Kasse).find("Eingangsbuchungen200603=1\r\n"), std::string::npos);
}

} // namespace
} // namespace qvt::test
