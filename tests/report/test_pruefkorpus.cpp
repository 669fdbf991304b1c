// The book check on books the program itself wrote: a corpus of generated booking scripts,
// with pacts begun again, dates that jump back and forth, years of one to four digits, odd
// month texts for the closings and lines the replay skips. Every script that replays without
// error leaves a book the check finds nothing to fault with.
#include "report/buchlesen.h"
#include "report/pruefen.h"
#include "store/monate.h"
#include "testbuch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

class TSkriptErzeuger {
public:
    explicit TSkriptErzeuger(std::uint32_t saat) : zufall_(saat) {}

    std::string Skript() {
        std::string s;
        monat_.clear();
        s += NeuPakt();
        const int zeilen = 5 + Zahl(30);
        for (int i = 0; i < zeilen; ++i)
            s += Zeile();
        return s;
    }

private:
    int Zahl(int n) { return static_cast<int>(zufall_() % static_cast<std::uint32_t>(n)); }
    template <class T> const T& Eins(const std::vector<T>& v) { return v[Zahl(v.size())]; }

    std::string Datum() {
        // Mostly years of these decades; now and then one of fewer digits or the last one.
        const int art = Zahl(10);
        const int jahr = art < 6   ? 2004 + Zahl(4)
                         : art < 8 ? Eins(std::vector<int>{999, 1000, 1, 45, 312})
                                   : Eins(std::vector<int>{9999, 1999, 2000});
        const int monat = 1 + Zahl(12), tag = 1 + Zahl(28);
        jahr_ = jahr;
        monatZahl_ = monat;
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", tag, monat, jahr);
        return text;
    }
    std::string NeuPakt() {
        const std::string d = Datum();
        monat_ = std::to_string(jahr_) + (monatZahl_ < 10 ? "0" : "") + std::to_string(monatZahl_);
        return "NeuPakt," + d + "\n";
    }
    std::string Betrag() {
        return Eins(std::vector<std::string>{"100", "50", "\"12,5\"", "\"0,01\"", "0", "-3",
                                             "\"1234,56\"", "7"});
    }
    std::string Zeile() {
        const std::vector<std::string> namen = {"Elvorn", "Tamberlind", "Yselde", "Ruun", "Abc"};
        switch (Zahl(20)) {
        case 0:
            return NeuPakt();
        case 1:
        case 2:
            return "Datum," + Datum() + "\n";
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return "Einzahlg," + Eins(namen) + "," + Betrag() + "\n";
        case 8:
        case 9:
        case 10:
            return "Auszahlg," + Eins(namen) + "," + Betrag() + "\n";
        case 11:
        case 12:
        case 13:
        case 14: {
            // Mostly the month being closed; sometimes another text, which only the archive's
            // count of deposits reads.
            const std::string text =
                Zahl(4) ? monat_ : Eins(std::vector<std::string>{"abc", "200001", "1", "\"\""});
            try {
                monat_ = FolgeMonat(monat_);
            } catch (const std::exception&) { // the replay stops there, too
            }
            return "Monatsab," + text + "\n";
        }
        case 15:
            return "einzahlg,Elvorn,5\n";
        case 16:
            return "Kommentar, nichts\n";
        case 17:
            return "\n";
        case 18:
            // Now and then a line that ends the replay with an error.
            return Zahl(4) ? "Kommentar\n" : "Einzahlg,Elvorn\n";
        default:
            return "Auszahlg,Niemand,5\n";
        }
    }

    std::mt19937 zufall_;
    int jahr_ = 2006, monatZahl_ = 1;
    std::string monat_;
};

TEST(Pruefkorpus, JederFehlerfreieLaufGibtKeinenBefund) {
    TTempVerzeichnis ablage;
    const auto datei = ablage / "skript.txt";
    TSkriptErzeuger erzeuger(20270103);
    int fehlerfrei = 0, mitBefund = 0;
    constexpr int Skripte = 300;
    for (int i = 0; i < Skripte; ++i) {
        const std::string skript = erzeuger.Skript();
        SchreibeDatei(datei, skript);
        TTestBuch tb;
        tb.buch.Start();
        TAutobuchenBilanz bilanz;
        try {
            if (tb.buch.BefehlAutobuchen(datei.string(), &bilanz).art !=
                TBefehlsErgebnis::TArt::Ausgefuehrt)
                continue;
        } catch (const std::exception&) {
            continue;
        }
        ++fehlerfrei;
        const auto befunde =
            PruefeBuch(LiesBuch(tb.dir.Pfad().string(), TRegion::Deutsch()), TRegion::Deutsch());
        if (befunde.empty()) continue;
        ++mitBefund;
        std::string text;
        for (const auto& b : befunde)
            text += BefundText(b) + "\n";
        ADD_FAILURE() << "Skript " << i << ":\n" << skript << "Befunde:\n" << text;
    }
    std::printf("Skripte: %d, fehlerfrei nachgespielt: %d, mit Befunden: %d\n", Skripte, fehlerfrei,
                mitBefund);
    EXPECT_GE(fehlerfrei, Skripte / 3);
}

} // namespace
} // namespace qvt::test
