#pragma once
// A book on a scratch directory with a recording front end and a fixed date.
#include "book/buch.h"
#include "testhilfen.h"
#include "transaction/transaktion.h"

#include <deque>
#include <string>
#include <vector>

namespace qvt::test {

class TAufzeichnendeOberflaeche : public TOberflaeche {
public:
    TDateTime heute = KodiereDatum(2006, 3, 15);
    std::deque<bool> antworten; // next answers to questions; No when empty
    std::vector<std::string> hinweise, fragen, warnfragen, uebersprungen;
    std::vector<TAnzeigeDaten> anzeigen;

    void Anzeige(const TAnzeigeDaten& d) override { anzeigen.push_back(d); }
    void Hinweis(const std::string& text) override { hinweise.push_back(text); }
    bool Frage(const std::string& text, const std::string& titel) override {
        fragen.push_back(titel + ": " + text);
        if (antworten.empty()) return false;
        bool a = antworten.front();
        antworten.pop_front();
        return a;
    }
    // Recorded among the questions, and apart: these propose No.
    bool Warnfrage(const std::string& text, const std::string& titel) override {
        warnfragen.push_back(titel + ": " + text);
        return Frage(text, titel);
    }
    TDateTime Heute() override { return heute; }
    void Uebersprungen(std::size_t zeile, const std::string& grund) override {
        uebersprungen.push_back(std::to_string(zeile) + ": " + grund);
    }
};

struct TTestBuch {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir{dir.Pfad()};
    TAufzeichnendeOberflaeche ui;
    TDateisystem fs{false};
    TBuch buch{ui, fs, TRegion::Deutsch()};
    TTransaktion hand{fs}; // files changed by hand, as another program would

    std::string Datei(const std::string& name) const { return LiesDatei(dir / name); }
    bool Da(const std::string& name) const { return std::filesystem::exists(dir / name); }
    // A pact created as of the given day, with the window's start-up done before.
    void MitPakt(TDateTime datum = KodiereDatum(2006, 3, 1)) {
        buch.Start();
        buch.PaktNeu(datum);
    }
};

} // namespace qvt::test
