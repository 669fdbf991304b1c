#pragma once
// Where a unit's saves go: checked for each file once a unit, before anything is written, so
// that a save that cannot be made fails where it is made and the commit finds every target
// ready.
#include "fs/dateisystem.h"
#include "transaction/eintrag.h"

#include <functional>
#include <string>

namespace qvt {

class TSpeicherziele {
public:
    explicit TSpeicherziele(const TDateisystem& fs) : fs_(fs) {}

    // Throws TQvtFehler when e could not be written (a folder in the way, a protected file, a
    // read-only folder); not when neu, the bytes the save gives the file (asked only then), are
    // those the disk holds, since such a save writes nothing. Sets e's target once it stands.
    void Pruefe(TDateiEintrag& e, const std::function<std::string()>& neu) {
        if (!e.geprueft) PruefeZiel(e, neu);
    }
    void NeueEinheit() { ordnerGeprueft_ = false; }

private:
    void PruefeZiel(TDateiEintrag& e, const std::function<std::string()>& neu);

    const TDateisystem& fs_;
    bool ordnerGeprueft_ = false; // the book folder takes temporary files
};

} // namespace qvt
