#pragma once
// What the book needs from its front end: the display, notices, questions and today's date.
#include "store/werte.h"

#include <cstddef>
#include <optional>
#include <string>

namespace qvt {

// The texts the display shows; the value labels only while a pact exists.
struct TAnzeigeDaten {
    bool paktExistiert = false;
    std::string buchMonat;
    struct TWerte {
        std::string einBuchungen, ausBuchungen, kasse, sozialanteil, eigenanteil;
    };
    std::optional<TWerte> werte; // empty: the labels keep what they show
};

class TOberflaeche {
public:
    virtual ~TOberflaeche() = default;
    virtual void Anzeige(const TAnzeigeDaten& daten) = 0;
    virtual void Hinweis(const std::string& text) = 0;
    // Only a "Ja" counts as consent.
    virtual bool Frage(const std::string& text, const std::string& titel) = 0;
    // A question whose Yes does much at once: a front end proposes No.
    virtual bool Warnfrage(const std::string& text, const std::string& titel) {
        return Frage(text, titel);
    }
    virtual TDateTime Heute() = 0;
    // Date and time of day, for the log; today at midnight unless the front end knows better.
    virtual TDateTime Jetzt() { return Heute(); }
    // A script line that was not carried out, and why.
    virtual void Uebersprungen(std::size_t zeile, const std::string& grund) {
        (void)zeile;
        (void)grund;
    }
    // A notice while a script runs its line zeile (a second deposit in the month, an unknown
    // partner): shown as any other unless the front end gathers them for the run's summary.
    virtual void SkriptHinweis(std::size_t zeile, const std::string& text) {
        (void)zeile;
        Hinweis(text);
    }
    // Progress of a long script: lines done of all lines.
    virtual void Fortschritt(std::size_t erledigt, std::size_t gesamt) {
        (void)erledigt;
        (void)gesamt;
    }
};

} // namespace qvt
