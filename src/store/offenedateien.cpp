// The open pact and cash file, and stores opened to be saved.
#include "store/offenedateien.h"

#include "base/dateinamen.h"
#include "base/fehler.h"
#include "fs/dateisystem.h"

namespace qvt {

void TOffeneDateien::KeinPakt() {
    throw TQvtFehler("Die Paktdatei \"" + VollerName(PaktDateiName) + "\" ist nicht geöffnet");
}

void TOffeneDateien::KeineKasse() const {
    // The start left the month unopened rather than open it with a damaged value.
    if (startSchaden) Beschaedigt(*startSchaden);
    throw TQvtFehler("Es ist keine Kassendatei geöffnet");
}

std::unique_ptr<TIniStore> OeffneZumSchreiben(const std::string& name, TTransaktion& tx,
                                              const TRegion& region) {
    auto ini = std::make_unique<TIniStore>(name, tx, region);
    if (auto fehler = ini->Verlustfehler()) throw TQvtFehler(*fehler);
    return ini;
}

} // namespace qvt
